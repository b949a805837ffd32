// Reducing 16-bit pictures to 8 bits a sample, rounding to nearest.
#ifndef ZUZUVIZ_CODECS_PICTURE_DEPTH_H
#define ZUZUVIZ_CODECS_PICTURE_DEPTH_H

#include <cstdint>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// The nearest 8-bit value of a 16-bit sample: value / 257, rounded (257 is
// odd, so there are no ties).
constexpr std::uint8_t ReduceSample(std::uint16_t value) { return static_cast<std::uint8_t>((value + 128u) / 257u); }

// Makes a 16-bit picture 8 bits a sample in place, in its own buffer; an
// 8-bit picture is left as it is.  The information is not touched: it
// still says what the file held.
void ReduceToEightBits(Picture& picture);

// Makes `reduced` an 8-bit copy of `source` (samples and information).
DecodeResult ReducedCopy(const Picture& source, Picture& reduced);

}  // namespace zuzuviz::codecs

#endif
