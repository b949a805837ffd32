// JPEG files through libjpeg-turbo's TurboJPEG API: grey and colour JPEGs
// into a Picture (decoded straight into its bottom-up rows), and a Picture
// back into a JPEG, with its EXIF data and ICC profile spliced in.
#ifndef ZUZUVIZ_CODECS_JPEG_CODEC_H
#define ZUZUVIZ_CODECS_JPEG_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Replaces what `picture` held by the decoded image; on failure the
// picture is left empty.  CMYK and YCCK JPEGs are refused.
DecodeResult DecodeJpeg(const std::uint8_t* data, std::size_t size, Picture& picture);

// Chroma subsampling settings of JpegImage's option2.
enum JpegSubsampling : std::int32_t {
    kJpegSubsamplingDefault = 0,  // the source's, else 4:2:0
    kJpegSubsampling444 = 1,
    kJpegSubsampling422 = 2,
    kJpegSubsampling420 = 3,
};
// Flags of JpegImage's option3.
constexpr std::int32_t kJpegProgressive = 1;
constexpr std::int32_t kJpegDefaultQuality = 90;

// A picture whose encoded form is a JPEG file.
//   option1: quality 1..100, 0 for the default (90);
//   option2: a JpegSubsampling value;
//   option3: 0 or kJpegProgressive.
// A grey picture is written as a grey JPEG; alpha, which JPEG cannot hold,
// is flattened onto white.
class JpegImage : public Picture {
public:
    int EncodeToMemory(std::uint8_t** buffer, std::uint32_t* size, std::int32_t option1,
                       std::int32_t option2, std::int32_t option3) override;
};

}  // namespace zuzuviz::codecs

#endif
