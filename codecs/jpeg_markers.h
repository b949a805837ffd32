// The APP segments that carry EXIF data (APP1 "Exif") and an ICC profile
// (APP2 "ICC_PROFILE", in numbered chunks) in a JPEG stream: read from an
// input, spliced into an output.
#ifndef ZUZUVIZ_CODECS_JPEG_MARKERS_H
#define ZUZUVIZ_CODECS_JPEG_MARKERS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/picture.h"

namespace zuzuviz::codecs {

struct JpegMetadata {
    std::vector<std::uint8_t> exif;        // from its TIFF header on
    std::vector<std::uint8_t> iccProfile;  // the chunks joined in order
    Resolution resolution;                 // written into the JFIF density
};

// Walks the segments before the first scan.  An ICC profile whose chunks
// are incomplete or inconsistent is left out; so is everything in a
// segment that runs past the end of the data.
JpegMetadata ReadJpegMetadata(const std::uint8_t* data, std::size_t size);

// A new malloc'd stream: `jpeg` with the metadata's segments after its
// start-of-image marker and any APP0 (JFIF) segment that follows it, whose
// density becomes the resolution when it is known (in dots per inch when
// that is a whole number, or per centimetre, as 16 bits allow).  EXIF
// data too long for one segment and profiles that need more than 255
// chunks are left out.  Null when `jpeg` does not start with SOI or memory
// runs out; the caller frees the result with free().
std::uint8_t* WriteJpegWithMetadata(const std::uint8_t* jpeg, std::size_t size, const JpegMetadata& metadata,
                                    std::size_t* outputSize);

}  // namespace zuzuviz::codecs

#endif
