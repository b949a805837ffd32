// EXIF data (the bytes from its TIFF header on) read and edited through
// libexif: the orientation, the resolution, the pixel dimensions and the
// embedded thumbnail.  Data libexif cannot read is left as it is.
#ifndef ZUZUVIZ_CODECS_EXIF_METADATA_H
#define ZUZUVIZ_CODECS_EXIF_METADATA_H

#include <cstdint>
#include <vector>

#include "codecs/picture.h"

namespace zuzuviz::codecs {

// The Orientation tag, 1 to 8; 1 when there is none or it is out of range.
unsigned ExifOrientation(const std::vector<std::uint8_t>& exif);

// X and YResolution in pixels per metre (ResolutionUnit inch or
// centimetre); unknown when they are missing or 0.
Resolution ExifResolution(const std::vector<std::uint8_t>& exif);

struct ExifEdits {
    bool upright = false;        // Orientation becomes 1
    std::uint32_t width = 0;     // PixelX/YDimension, where the data has them;
    std::uint32_t height = 0;    // 0 leaves them
    bool dropThumbnail = false;  // the embedded thumbnail and its IFD go
    Resolution resolution;       // X/YResolution where the data has them, in dots per inch
};

// Applies the edits that change something; the bytes stay as they were
// when none does.  False when libexif cannot read the data (which is left
// as it is) or memory runs out.
bool EditExif(std::vector<std::uint8_t>& exif, const ExifEdits& edits);

// The picture's EXIF data as an output of it carries it: with the
// picture's pixel dimensions and resolution where the data has those tags.
std::vector<std::uint8_t> ExifForOutput(const Picture& picture);

}  // namespace zuzuviz::codecs

#endif
