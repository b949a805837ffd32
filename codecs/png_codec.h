// PNG files through libspng: any 8-bit layout (and 16-bit when asked to
// reduce it) into a Picture, and a Picture back into a PNG in the layout
// its plan keeps.
#ifndef ZUZUVIZ_CODECS_PNG_CODEC_H
#define ZUZUVIZ_CODECS_PNG_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Replaces what `picture` held by the decoded image; on failure the
// picture is left empty.
DecodeResult DecodePng(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                       Picture& picture);

// A picture whose encoded form is a PNG file.
//   option1: zlib compression level 0..9, or -1 for libspng's default;
//   option2, option3: reserved, 0.
// The colour profile goes along when it fits the written colour type, the
// EXIF data when it is well formed.
class PngImage : public Picture {
public:
    int EncodeToMemory(std::uint8_t** buffer, std::uint32_t* size, std::int32_t option1,
                       std::int32_t option2, std::int32_t option3) override;
};

}  // namespace zuzuviz::codecs

#endif
