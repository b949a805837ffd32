#include "codecs/bmp_bitfields.h"

namespace zuzuviz::codecs {
namespace {

constexpr unsigned kLargestTabledBits = 16;
constexpr std::uint32_t kFourthByte = 0xFF000000u;

unsigned BitsIn(std::uint32_t run) {
    unsigned bits = 0;
    for (; run != 0; run >>= 1) ++bits;
    return bits;
}

// round(value x largestSample / largestValue): the divisor is odd, so
// there is never a tie, and the product fits in 64 bits.
std::uint32_t ScaleExactly(std::uint64_t value, std::uint64_t largestValue, std::uint64_t largestSample) {
    return static_cast<std::uint32_t>((2 * value * largestSample + largestValue) / (2 * largestValue));
}

}  // namespace

BitFieldPixels::BitFieldPixels(const BmpLayout& layout) {
    bytesPerPixel_ = layout.bitCount / 8u;
    std::uint32_t masks[4] = {layout.masks[0], layout.masks[1], layout.masks[2], layout.masks[3]};
    if (layout.fourthByteAlpha && masks[3] == 0) masks[3] = kFourthByte;
    channels_ = masks[3] != 0 ? 4 : 3;
    unsigned widest = 0;
    for (unsigned c = 0; c < 4; ++c) {
        if (masks[c] == 0) continue;
        Field& field = fields_[c];
        while ((masks[c] >> field.shift & 1u) == 0) ++field.shift;
        const unsigned bits = BitsIn(masks[c] >> field.shift);
        field.largest = masks[c] >> field.shift;
        if (bits > widest) widest = bits;
    }
    bitsPerSample_ = widest > 8 ? 16 : 8;
    largestSample_ = bitsPerSample_ == 16 ? 65535u : 255u;
    // Fields of up to 16 bits are looked up; a channel without a mask looks
    // up its one value, 0.
    tabled_ = true;
    for (Field& field : fields_) {
        if (field.largest >= (1u << kLargestTabledBits)) {
            tabled_ = false;
            continue;
        }
        field.scaled.resize(std::size_t{field.largest} + 1);
        for (std::uint32_t v = 0; v <= field.largest; ++v) {
            field.scaled[v] =
                static_cast<std::uint16_t>(field.largest == 0 ? 0 : ScaleExactly(v, field.largest, largestSample_));
        }
    }
}

std::uint32_t BitFieldPixels::Scale(const Field& field, std::uint32_t pixel) const {
    if (field.largest == 0) return 0;
    return ScaleExactly(pixel >> field.shift & field.largest, field.largest, largestSample_);
}

template <typename Sample, unsigned Bytes>
void BitFieldPixels::DecodeRowOf(const std::uint8_t* in, std::uint32_t width, Sample* out) const {
    const unsigned channels = channels_;
    for (std::uint32_t x = 0; x < width; ++x, in += Bytes, out += channels) {
        std::uint32_t pixel = static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8;
        if (Bytes == 4) {
            pixel |= static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
        }
        if (tabled_) {
            for (unsigned c = 0; c < channels; ++c) {
                const Field& field = fields_[c];
                out[c] = static_cast<Sample>(field.scaled[pixel >> field.shift & field.largest]);
            }
        } else {
            for (unsigned c = 0; c < channels; ++c) out[c] = static_cast<Sample>(Scale(fields_[c], pixel));
        }
    }
}

template <typename Sample>
void BitFieldPixels::DecodeRow(const std::uint8_t* in, std::uint32_t width, Sample* out) const {
    if (bytesPerPixel_ == 2) {
        DecodeRowOf<Sample, 2>(in, width, out);
    } else {
        DecodeRowOf<Sample, 4>(in, width, out);
    }
}

template void BitFieldPixels::DecodeRow<std::uint8_t>(const std::uint8_t*, std::uint32_t, std::uint8_t*) const;
template void BitFieldPixels::DecodeRow<std::uint16_t>(const std::uint8_t*, std::uint32_t, std::uint16_t*) const;

}  // namespace zuzuviz::codecs
