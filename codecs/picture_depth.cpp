#include "codecs/picture_depth.h"

#include <cstring>

namespace zuzuviz::codecs {
namespace {

std::size_t SampleCount(const Picture& picture) {
    return std::size_t{picture.Width()} * picture.Height() * picture.Channels();
}

}  // namespace

void ReduceToEightBits(Picture& picture) {
    if (picture.BitsPerSample() != 16 || picture.Empty()) return;
    const std::uint32_t width = picture.Width();
    const std::uint32_t height = picture.Height();
    const unsigned channels = picture.Channels();
    const std::size_t samples = SampleCount(picture);
    // Forward through the buffer: byte i is written only after the sample
    // at bytes 2i and 2i + 1 was read, and no later sample lies below 2i + 2.
    std::uint8_t* bytes = picture.Data();
    for (std::size_t i = 0; i < samples; ++i) {
        std::uint16_t value;
        std::memcpy(&value, bytes + 2 * i, sizeof value);
        bytes[i] = ReduceSample(value);
    }
    // Half the bytes of a buffer that holds the picture: it keeps the buffer.
    picture.Allocate(width, height, channels, 8);
}

DecodeResult ReducedCopy(const Picture& source, Picture& reduced) {
    if (source.BitsPerSample() != 16) return CopyPicture(source, reduced);
    DecodeResult result = reduced.Allocate(source.Width(), source.Height(), source.Channels(), 8);
    if (!result.ok()) return result;
    const std::size_t rowSamples = std::size_t{source.Width()} * source.Channels();
    for (std::uint32_t y = 0; y < source.Height(); ++y) {
        const std::uint16_t* in = source.Row16(y);
        std::uint8_t* out = reduced.Row(y);
        for (std::size_t i = 0; i < rowSamples; ++i) out[i] = ReduceSample(in[i]);
    }
    reduced.info = source.info;
    return result;
}

}  // namespace zuzuviz::codecs
