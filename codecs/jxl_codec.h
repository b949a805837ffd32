// JPEG XL files through libjxl: grey or colour, with or without alpha, at 8
// or 16 bits (deeper and floating-point samples to 16), one frame of an
// animation, into a Picture; and a Picture back into a JPEG XL, lossy or
// lossless, with its ICC profile and EXIF data.  The signature is read
// without libjxl; the codec is the JPEG XL module's, which the tool's file
// layer reaches through format_modules.h.
#ifndef ZUZUVIZ_CODECS_JXL_CODEC_H
#define ZUZUVIZ_CODECS_JXL_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Whether the bytes start with a JPEG XL codestream or container signature.
bool LooksLikeJxl(const std::uint8_t* data, std::size_t size);

// Replaces what `picture` held by the decoded image: 1 or 3 channels, one
// more with alpha (made straight where the file premultiplied it), 8 bits
// when the file has at most 8, else 16.  An animation gives frame
// `options.page` as it is shown (the first for 0, with a note saying how
// many there are).  The file's orientation is applied unless
// options.keepOrientation, and its EXIF then says orientation 1.  The
// profile of the decoded samples goes into info.iccProfile unless they are
// sRGB.  A file that ends early or that libjxl refuses is damaged; with
// options.acceptDamaged what libjxl can show of a file cut short is kept,
// the rest of the picture black.  On failure the picture is left without
// pixels.
DecodeResult DecodeJxl(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture);

enum class JxlKind {
    Default,  // lossless for a lossless JPEG XL source given no quality, else lossy
    Lossy,
    Lossless,
};

struct JxlSettings {
    JxlKind kind = JxlKind::Default;
    int quality = 0;  // lossy quality 1..100 (as cjxl's), 0 for kJpegDefaultQuality; lossless ignores it
};

// Replaces `jxl` by the encoded file: grey stays grey, alpha stays, 16-bit
// samples stay 16 bits (exact when lossless).  `error` holds the library's
// words for Failed.
EncodeStatus EncodeJxl(const Picture& picture, const JxlSettings& settings, std::vector<std::uint8_t>& jxl,
                       std::string& error);

}  // namespace zuzuviz::codecs

#endif
