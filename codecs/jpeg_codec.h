// JPEG files through libjpeg-turbo: grey, colour, CMYK and YCCK JPEGs into
// a Picture with libjpeg's API (jpeg_decoder.cpp), and a Picture back into
// a JPEG with TurboJPEG's, its EXIF data, ICC profile and density spliced
// in.
#ifndef ZUZUVIZ_CODECS_JPEG_CODEC_H
#define ZUZUVIZ_CODECS_JPEG_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/byte_buffer.h"
#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Replaces what `picture` held by the decoded image: 1 channel for a grey
// JPEG, 3 for colour, 8 bits; CMYK and YCCK JPEGs converted to RGB (see
// cmyk_conversion.h, the conversion said in the notes).  Damaged when the
// stream is cut short, could not hold its picture, or makes the decoder
// warn, unless options.acceptDamaged: then what the decoder makes of it
// (blocks it never reached grey) with the fault in info.damage.  Refused
// before anything is allocated where the stream shows it.  12-bit,
// lossless and hierarchical JPEGs are unsupported.  The resolution comes
// from the JFIF density, else from the EXIF data.  On failure the picture
// is left without pixels.
DecodeResult DecodeJpeg(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture);

enum class JpegSubsampling {
    Default,  // the source's, else 4:2:0
    Yuv444,
    Yuv422,
    Yuv420,
};

constexpr int kJpegDefaultQuality = 90;

struct JpegSettings {
    int quality = 0;  // 1..100, 0 for kJpegDefaultQuality
    JpegSubsampling subsampling = JpegSubsampling::Default;
    bool progressive = false;
};

// Replaces `jpeg` by the encoded file.  A grey picture is written as a grey
// JPEG; alpha, which JPEG cannot hold, is laid onto white; 16-bit samples
// are reduced to 8, rounding to nearest.  `error` holds the library's
// words for Failed.
EncodeStatus EncodeJpeg(const Picture& picture, const JpegSettings& settings, std::vector<std::uint8_t>& jpeg,
                        std::string& error);
// The same into a buffer kept from picture to picture: TurboJPEG writes
// straight into it, so a batch neither copies the stream nor takes fresh
// pages for it.
EncodeStatus EncodeJpeg(const Picture& picture, const JpegSettings& settings, ByteBuffer& jpeg, std::string& error);

}  // namespace zuzuviz::codecs

#endif
