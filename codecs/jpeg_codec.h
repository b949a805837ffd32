// JPEG files through libjpeg-turbo's TurboJPEG API: grey and colour JPEGs
// into a Picture (decoded straight into its rows), and a Picture back into
// a JPEG, with its EXIF data and ICC profile spliced in.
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
// JPEG, 3 for colour, 8 bits.  CMYK and YCCK JPEGs are refused; the
// decoder's warnings on an otherwise readable file go into the notes.  On
// failure the picture is left without pixels.
DecodeResult DecodeJpeg(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                        Picture& picture);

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
EncodeStatus EncodeJpeg(const Picture& picture, const JpegSettings& settings,
                        std::vector<std::uint8_t>& jpeg, std::string& error);
// The same into a buffer kept from picture to picture: TurboJPEG writes
// straight into it, so a batch neither copies the stream nor takes fresh
// pages for it.
EncodeStatus EncodeJpeg(const Picture& picture, const JpegSettings& settings, ByteBuffer& jpeg,
                        std::string& error);

}  // namespace zuzuviz::codecs

#endif
