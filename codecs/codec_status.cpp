#include "codecs/codec_status.h"

namespace zuzuviz::codecs {

DecodeResult CheckPixelLimit(std::uint32_t width, std::uint32_t height, const DecodeOptions& options) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels == 0) {
        return DecodeFailure(DecodeStatus::NoPixels, std::to_string(width) + " x " + std::to_string(height));
    }
    if (options.pixelLimit != 0 && pixels > options.pixelLimit) {
        return DecodeFailure(DecodeStatus::OverPixelLimit, std::to_string(width) + " x " + std::to_string(height) +
                                                               " pixels, more than the limit of " +
                                                               std::to_string(options.pixelLimit));
    }
    return DecodeResult();
}

const char* EncodeStatusText(EncodeStatus status) {
    switch (status) {
        case EncodeStatus::Ok:
            return "encoded";
        case EncodeStatus::NoImage:
            return "no picture with rows and columns to encode";
        case EncodeStatus::BadOption:
            return "encoder setting out of range";
        case EncodeStatus::OutOfMemory:
            return "out of memory while encoding";
        case EncodeStatus::Failed:
            return "the encoder failed";
    }
    return "unknown encoder result";
}

}  // namespace zuzuviz::codecs
