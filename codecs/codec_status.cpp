#include "codecs/codec_status.h"

#include <cstdint>
#include <string>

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

DecodeResult CheckDataPaysForPicture(std::uint32_t width, std::uint32_t height, unsigned bytesPerPixel,
                                     std::uint64_t dataBytes, const char* what, const DecodeOptions& options) {
    if (options.pixelLimit == 0 || options.pixelLimit > kDefaultPixelLimit) return DecodeResult();
    // Sides below 2^32 and at most 8 bytes a pixel: 67 bits at most, so
    // the product is compared by dividing instead.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    const std::uint64_t paid = dataBytes > (UINT64_MAX - kFreePictureBytes) / kPictureBytesPerDataByte
                                   ? UINT64_MAX
                                   : kFreePictureBytes + dataBytes * kPictureBytesPerDataByte;
    if (bytesPerPixel == 0 || pixels <= paid / bytesPerPixel) return DecodeResult();
    return DecodeFailure(DecodeStatus::OverPixelLimit, std::to_string(width) + " x " + std::to_string(height) +
                                                           " pixels from " + std::to_string(dataBytes) + " bytes of " +
                                                           what +
                                                           ", more than the default limit lets so little "
                                                           "data declare");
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
