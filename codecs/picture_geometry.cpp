#include "codecs/picture_geometry.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#include "codecs/picture_samples.h"

namespace zuzuviz::codecs {
namespace {

// Pixels are moved as whole units of 1 to 8 bytes; the size is a constant
// in each loop, so the copies compile to plain moves.
template <std::size_t Bytes>
inline void CopyPixel(std::uint8_t* to, const std::uint8_t* from) {
    std::memcpy(to, from, Bytes);
}

template <std::size_t Bytes>
inline void SwapPixels(std::uint8_t* a, std::uint8_t* b) {
    std::uint8_t held[Bytes];
    std::memcpy(held, a, Bytes);
    std::memcpy(a, b, Bytes);
    std::memcpy(b, held, Bytes);
}

// Calls `work` with a std::integral_constant of the picture's pixel size.
template <typename Work>
void WithPixelBytes(const Picture& picture, Work&& work) {
    switch (picture.BytesPerPixel()) {
        case 1:
            work(std::integral_constant<std::size_t, 1>());
            break;
        case 2:
            work(std::integral_constant<std::size_t, 2>());
            break;
        case 3:
            work(std::integral_constant<std::size_t, 3>());
            break;
        case 4:
            work(std::integral_constant<std::size_t, 4>());
            break;
        case 6:
            work(std::integral_constant<std::size_t, 6>());
            break;
        default:
            work(std::integral_constant<std::size_t, 8>());
            break;
    }
}

// Quarter turns go tile by tile, so that both pictures are walked within a
// few cache lines' reach.
constexpr std::uint32_t kTile = 32;

template <std::size_t Bytes, bool Clockwise>
void TurnQuarter(const Picture& source, Picture& turned) {
    const std::uint32_t width = source.Width();
    const std::uint32_t height = source.Height();
    for (std::uint32_t top = 0; top < height; top += kTile) {
        const std::uint32_t bottom = std::min(height, top + kTile);
        for (std::uint32_t left = 0; left < width; left += kTile) {
            const std::uint32_t right = std::min(width, left + kTile);
            for (std::uint32_t y = top; y < bottom; ++y) {
                const std::uint8_t* in = source.Row(y) + std::size_t{left} * Bytes;
                // Clockwise: row x, column height - 1 - y; anticlockwise:
                // row width - 1 - x, column y.
                const std::size_t column = Clockwise ? height - 1 - y : y;
                for (std::uint32_t x = left; x < right; ++x, in += Bytes) {
                    const std::uint32_t row = Clockwise ? x : width - 1 - x;
                    CopyPixel<Bytes>(turned.Row(row) + column * Bytes, in);
                }
            }
        }
    }
}

DecodeResult Turn(const Picture& source, Picture& turned, bool clockwise) {
    if (&source == &turned) return DecodeFailure(DecodeStatus::UnsupportedLayout, "turned into itself");
    turned.Clear();
    turned.info = source.info;
    // The pixels' width and height per metre swap with their sides.
    std::swap(turned.info.resolution.x, turned.info.resolution.y);
    if (source.Empty()) return DecodeResult();
    DecodeResult result = turned.Allocate(source.Height(), source.Width(), source.Channels(), source.BitsPerSample());
    if (!result.ok()) return result;
    WithPixelBytes(source, [&](auto bytes) {
        if (clockwise) {
            TurnQuarter<decltype(bytes)::value, true>(source, turned);
        } else {
            TurnQuarter<decltype(bytes)::value, false>(source, turned);
        }
    });
    return result;
}

// Reverses `count` pixels that follow each other from `first` on.
template <std::size_t Bytes>
void ReversePixels(std::uint8_t* first, std::size_t count) {
    if (count < 2) return;
    std::uint8_t* low = first;
    std::uint8_t* high = first + (count - 1) * Bytes;
    for (; low < high; low += Bytes, high -= Bytes) SwapPixels<Bytes>(low, high);
}

// Without alpha every sample is a colour: the rows, packed, are one run.
template <typename Sample>
void InvertEverySample(Picture& picture) {
    const auto largest = static_cast<Sample>(picture.MaxSample());
    const std::size_t samples = std::size_t{picture.Width()} * picture.Height() * picture.Channels();
    Sample* sample = SampleRow<Sample>(picture, 0);
    for (std::size_t i = 0; i < samples; ++i) sample[i] = static_cast<Sample>(largest - sample[i]);
}

template <typename Sample, unsigned Channels>
void InvertRows(Picture& picture) {
    constexpr unsigned kColours = Channels == 2 || Channels == 4 ? Channels - 1 : Channels;
    const auto largest = static_cast<Sample>(picture.MaxSample());
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        Sample* pixel = SampleRow<Sample>(picture, y);
        for (std::uint32_t x = 0; x < picture.Width(); ++x, pixel += Channels) {
            for (unsigned c = 0; c < kColours; ++c) pixel[c] = static_cast<Sample>(largest - pixel[c]);
        }
    }
}

}  // namespace

DecodeResult TurnQuarterClockwise(const Picture& source, Picture& turned) { return Turn(source, turned, true); }

DecodeResult TurnQuarterAnticlockwise(const Picture& source, Picture& turned) { return Turn(source, turned, false); }

void TurnHalf(Picture& picture) {
    // Rows follow each other without padding: half a turn reverses them all
    // as one run of pixels.
    const std::size_t pixels = std::size_t{picture.Width()} * picture.Height();
    WithPixelBytes(picture, [&](auto bytes) { ReversePixels<decltype(bytes)::value>(picture.Data(), pixels); });
}

void FlipTopToBottom(Picture& picture) {
    const std::size_t stride = picture.Stride();
    for (std::uint32_t top = 0, bottom = picture.Height(); top + 1 < bottom; ++top) {
        --bottom;
        std::swap_ranges(picture.Row(top), picture.Row(top) + stride, picture.Row(bottom));
    }
}

void FlopLeftToRight(Picture& picture) {
    WithPixelBytes(picture, [&](auto bytes) {
        for (std::uint32_t y = 0; y < picture.Height(); ++y) {
            ReversePixels<decltype(bytes)::value>(picture.Row(y), picture.Width());
        }
    });
}

void InvertColours(Picture& picture) {
    if (picture.Empty()) return;
    WithSampleType(picture, [&](auto sample) {
        using Sample = decltype(sample);
        if (!picture.HasAlpha()) {
            InvertEverySample<Sample>(picture);
        } else if (picture.Channels() == 2) {
            InvertRows<Sample, 2>(picture);
        } else {
            InvertRows<Sample, 4>(picture);
        }
    });
}

}  // namespace zuzuviz::codecs
