// PNG files through libspng: every colour type and depth into a Picture
// (16-bit files at 16 bits, unless asked to reduce them), and a Picture
// back into a PNG in the layout its plan keeps.
#ifndef ZUZUVIZ_CODECS_PNG_CODEC_H
#define ZUZUVIZ_CODECS_PNG_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Replaces what `picture` held by the decoded image, in its own buffer when
// that is large enough.  Grey files decode to 1 channel (2 with a
// transparent key), grey + alpha to 2, palette and RGB files to 3 (4 with
// transparency), RGBA to 4; 1-, 2- and 4-bit samples are scaled to 8 bits.
// On failure the picture is left without pixels.
DecodeResult DecodePng(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture);

// The zlib level, and the row filters that go with it.  Measured on
// photographs, the up filter alone with level 1 writes files about two
// thirds of the size of a fast writer's (sub filter, run-length matches)
// in about its time, and an eighth of the time of adaptive filtering at
// level 6 for 2 % more bytes; so that is the default.  Higher levels are
// for smaller files at any cost and filter adaptively, row by row, as
// libpng does by default; level 0 stores the rows unfiltered.  Palette and
// grey pictures of fewer than 8 bits are never filtered (filters work on
// whole bytes, which such rows do not have).
struct PngSettings {
    int compressionLevel = -1;  // zlib level 0..9, or -1 for the default (1, up filter)
};

// Replaces `png` by the encoded file.  The colour profile goes along when
// it fits the written colour type, the EXIF data when it is well formed,
// the resolution when it is known.  `error` holds the library's words for
// Failed.
EncodeStatus EncodePng(const Picture& picture, const PngSettings& settings, std::vector<std::uint8_t>& png,
                       std::string& error);

}  // namespace zuzuviz::codecs

#endif
