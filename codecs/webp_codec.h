// WebP files through libwebp: lossy and lossless, with or without alpha,
// into an 8-bit RGB or RGBA Picture, and a Picture back into a WebP, with
// its ICC profile and EXIF data in their chunks.
#ifndef ZUZUVIZ_CODECS_WEBP_CODEC_H
#define ZUZUVIZ_CODECS_WEBP_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Whether the bytes start with a RIFF header of a WebP file.
bool LooksLikeWebp(const std::uint8_t* data, std::size_t size);

// Replaces what `picture` held by the decoded image: 3 channels, 4 with
// alpha, 8 bits.  Animated files are refused.  A file whose RIFF container
// is inconsistent (webp_container.h) is Damaged; with acceptDamaged it is
// decoded as libwebp reads it, the faults and any profile or EXIF data
// left behind in info.damage.  On failure the picture is left without
// pixels.
DecodeResult DecodeWebp(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture);

enum class WebpKind {
    Default,  // lossless for a lossless WebP source given no quality, else lossy
    Lossy,
    Lossless,
};

// The largest side a WebP file holds.
constexpr std::uint32_t kWebpLargestSide = 16383;

struct WebpSettings {
    WebpKind kind = WebpKind::Default;
    int quality = 0;  // lossy quality 1..100, 0 for kJpegDefaultQuality; lossless ignores it
};

// Replaces `webp` by the encoded file.  16-bit pictures are reduced to 8
// bits, rounding to nearest, with a note in `notes`; grey is written as
// colour.  Lossless files keep the colour of transparent pixels.  `error`
// holds the library's words for Failed.
EncodeStatus EncodeWebp(const Picture& picture, const WebpSettings& settings, std::vector<std::uint8_t>& webp,
                        std::string& error, std::vector<std::string>* notes = nullptr);

}  // namespace zuzuviz::codecs

#endif
