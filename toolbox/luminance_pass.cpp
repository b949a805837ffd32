#include "toolbox/luminance_pass.h"

#include <cmath>

namespace zuzuviz::toolbox_impl {
namespace {

constexpr std::uint64_t kRedWeight = 299;
constexpr std::uint64_t kGreenWeight = 587;
constexpr std::uint64_t kBlueWeight = 114;
constexpr std::uint64_t kWeightSum = 1000;
constexpr std::uint64_t kTop = 65535;
// One output unit in the scaled sums: weights of 1000, gain steps of 1/4096.
constexpr std::uint64_t kUnit = kWeightSum * kLuminanceGainSteps;
constexpr double kUnitDouble = static_cast<double>(kUnit);

std::uint64_t Weighted(std::uint64_t r, std::uint64_t g, std::uint64_t b) {
    return kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
}

// The bounded scaling of one pixel: `balanced` the colour curves' values,
// `weighted` their luminance (weights of 1000), `target` the combined
// curve's value; the three results, clamped to the top.
inline void Scale(const std::uint64_t balanced[3], std::uint64_t weighted, std::uint64_t target, std::uint64_t out[3]) {
    std::uint64_t gain = 0;
    if (weighted != 0) {
        const double exact =
            std::floor(kUnitDouble * static_cast<double>(target) / static_cast<double>(weighted) + 0.5);
        gain = exact >= static_cast<double>(kLuminanceMaxGain) ? kLuminanceMaxGain : static_cast<std::uint64_t>(exact);
    }
    const std::uint64_t wanted = target * kUnit;
    const std::uint64_t reached = gain * weighted;
    const std::uint64_t grey = wanted > reached ? wanted - reached : 0;
    for (int c = 0; c < 3; ++c) {
        const std::uint64_t value = (balanced[c] * gain * kWeightSum + grey + kUnit / 2) / kUnit;
        out[c] = value > kTop ? kTop : value;
    }
}

inline std::uint64_t Blend(std::uint64_t in, std::uint64_t out, double share) {
    const double moved = static_cast<double>(in) + (static_cast<double>(out) - static_cast<double>(in)) * share;
    return static_cast<std::uint64_t>(std::floor(moved + 0.5));
}

template <typename Sample>
Sample* RowOf(const tone::SampleRows<Sample>& rows, std::int32_t y) {
    return reinterpret_cast<Sample*>(reinterpret_cast<unsigned char*>(rows.first) +
                                     static_cast<std::ptrdiff_t>(y) * rows.stride);
}

template <typename Sample>
void MapPlain(const tone::SampleRows<Sample>& rows, const tone::SampleLayout& layout, const LuminanceCurves& curves) {
    constexpr std::uint64_t widen = sizeof(Sample) == 1 ? 257 : 1;
    const std::ptrdiff_t step = layout.samplesPerPixel;
    const bool blend = curves.strength != 100.0;
    const double share = curves.strength / 100.0;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        Sample* p = RowOf(rows, y);
        for (std::int32_t x = 0; x < rows.width; ++x, p += step) {
            const std::uint64_t in[3] = {p[layout.red] * widen, p[layout.green] * widen, p[layout.blue] * widen};
            const std::uint64_t level = (Weighted(in[0], in[1], in[2]) + kWeightSum / 2) / kWeightSum;
            const std::uint64_t target = curves.combined[level];
            const std::uint64_t balanced[3] = {curves.colour[0][in[0]], curves.colour[1][in[1]],
                                               curves.colour[2][in[2]]};
            std::uint64_t out[3];
            Scale(balanced, Weighted(balanced[0], balanced[1], balanced[2]), target, out);
            if (blend) {
                for (int c = 0; c < 3; ++c) out[c] = Blend(in[c], out[c], share);
            }
            p[layout.red] = static_cast<Sample>((out[0] + widen / 2) / widen);
            p[layout.green] = static_cast<Sample>((out[1] + widen / 2) / widen);
            p[layout.blue] = static_cast<Sample>((out[2] + widen / 2) / widen);
        }
    }
}

// 8-bit samples: everything that depends on one sample read from tables of
// 256 (the widened value's luminance part, its colour curve), so that a
// pixel costs five lookups, one division and the scaling.  Grey layouts and
// strength blends take the plain loop.
void MapEightBit(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                 const LuminanceCurves& curves) {
    std::uint32_t inLuma[3][256];
    std::uint16_t balanced[3][256];
    const std::uint64_t weights[3] = {kRedWeight, kGreenWeight, kBlueWeight};
    for (int c = 0; c < 3; ++c) {
        for (std::uint32_t v = 0; v < 256; ++v) {
            inLuma[c][v] = static_cast<std::uint32_t>(weights[c] * v * 257);
            balanced[c][v] = curves.colour[c][v * 257];
        }
    }
    const std::ptrdiff_t step = layout.samplesPerPixel;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        std::uint8_t* p = RowOf(rows, y);
        for (std::int32_t x = 0; x < rows.width; ++x, p += step) {
            const std::uint8_t r = p[layout.red], g = p[layout.green], b = p[layout.blue];
            const std::uint32_t level = (inLuma[0][r] + inLuma[1][g] + inLuma[2][b] + 500u) / 1000u;
            const std::uint64_t target = curves.combined[level];
            const std::uint64_t colour[3] = {balanced[0][r], balanced[1][g], balanced[2][b]};
            std::uint64_t out[3];
            Scale(colour, Weighted(colour[0], colour[1], colour[2]), target, out);
            p[layout.red] = static_cast<std::uint8_t>((out[0] + 128) / 257);
            p[layout.green] = static_cast<std::uint8_t>((out[1] + 128) / 257);
            p[layout.blue] = static_cast<std::uint8_t>((out[2] + 128) / 257);
        }
    }
}

}  // namespace

void MapLuminance(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                  const LuminanceCurves& curves) {
#ifdef ZUZUVIZ_REFERENCE_PIXEL_PASSES
    MapPlain(rows, layout, curves);
#else
    if (curves.strength != 100.0 || layout.IsGrey()) {
        MapPlain(rows, layout, curves);
    } else {
        MapEightBit(rows, layout, curves);
    }
#endif
}

void MapLuminance(const tone::SampleRows<std::uint16_t>& rows, const tone::SampleLayout& layout,
                  const LuminanceCurves& curves) {
    MapPlain(rows, layout, curves);
}

void MapLuminanceReference(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                           const LuminanceCurves& curves) {
    MapPlain(rows, layout, curves);
}

void MapLuminanceReference(const tone::SampleRows<std::uint16_t>& rows, const tone::SampleLayout& layout,
                           const LuminanceCurves& curves) {
    MapPlain(rows, layout, curves);
}

}  // namespace zuzuviz::toolbox_impl
