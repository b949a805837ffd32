#include "toolbox/luminance_pass.h"

#include <algorithm>
#include <cmath>

namespace zuzuviz::toolbox_impl {
namespace {

constexpr std::uint64_t kRedWeight = 299;
constexpr std::uint64_t kGreenWeight = 587;
constexpr std::uint64_t kBlueWeight = 114;
constexpr std::uint64_t kWeightSum = 1000;
constexpr std::uint64_t kTop = 65535;

std::uint64_t Weighted(std::uint64_t r, std::uint64_t g, std::uint64_t b) {
    return kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
}

std::uint64_t Spread(const std::uint64_t c[3]) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

// One pixel: `balanced` the colour curves' values, `weighted` their
// luminance (weights of 1000), `target` the combined curve at the pixel's
// level, `plain` the combined curve at each of its samples.
inline void Scale(const std::uint64_t balanced[3], std::uint64_t weighted, std::uint64_t target,
                  const std::uint64_t plain[3], std::uint64_t out[3]) {
    for (int c = 0; c < 3; ++c) {
        if (weighted == 0) {
            out[c] = target;
        } else {
            const std::uint64_t scaled = (2 * balanced[c] * target * kWeightSum + weighted) / (2 * weighted);
            out[c] = scaled > kTop ? kTop : scaled;
        }
    }
    const std::uint64_t plainSpread = Spread(plain);
    const std::uint64_t spread = Spread(out);
    const std::uint64_t allowed = plainSpread + kLuminanceSpreadAllowance;
    if (spread <= allowed) return;
    const double share = static_cast<double>(allowed - plainSpread) / static_cast<double>(spread - plainSpread);
    for (int c = 0; c < 3; ++c) {
        const double moved =
            static_cast<double>(plain[c]) + (static_cast<double>(out[c]) - static_cast<double>(plain[c])) * share;
        out[c] = static_cast<std::uint64_t>(std::floor(moved + 0.5));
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
            const std::uint64_t plain[3] = {curves.combined[in[0]], curves.combined[in[1]], curves.combined[in[2]]};
            std::uint64_t out[3];
            Scale(balanced, Weighted(balanced[0], balanced[1], balanced[2]), target, plain, out);
            if (blend) {
                for (int c = 0; c < 3; ++c) out[c] = Blend(in[c], out[c], share);
            }
            p[layout.red] = static_cast<Sample>((out[0] + widen / 2) / widen);
            p[layout.green] = static_cast<Sample>((out[1] + widen / 2) / widen);
            p[layout.blue] = static_cast<Sample>((out[2] + widen / 2) / widen);
        }
    }
}

// 8-bit samples: everything that depends on one sample is read from tables
// of 256 (its part of the luminance, its colour curve, its combined curve).
// Grey layouts and strength blends take the plain loop.
void MapEightBit(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                 const LuminanceCurves& curves) {
    std::uint32_t inLuma[3][256];
    std::uint16_t balanced[3][256];
    std::uint16_t plainOf[256];
    const std::uint64_t weights[3] = {kRedWeight, kGreenWeight, kBlueWeight};
    for (int c = 0; c < 3; ++c) {
        for (std::uint32_t v = 0; v < 256; ++v) {
            inLuma[c][v] = static_cast<std::uint32_t>(weights[c] * v * 257);
            balanced[c][v] = curves.colour[c][v * 257];
        }
    }
    for (std::uint32_t v = 0; v < 256; ++v) plainOf[v] = curves.combined[v * 257];
    const std::ptrdiff_t step = layout.samplesPerPixel;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        std::uint8_t* p = RowOf(rows, y);
        for (std::int32_t x = 0; x < rows.width; ++x, p += step) {
            const std::uint8_t r = p[layout.red], g = p[layout.green], b = p[layout.blue];
            const std::uint32_t level = (inLuma[0][r] + inLuma[1][g] + inLuma[2][b] + 500u) / 1000u;
            const std::uint64_t target = curves.combined[level];
            const std::uint64_t colour[3] = {balanced[0][r], balanced[1][g], balanced[2][b]};
            const std::uint64_t plain[3] = {plainOf[r], plainOf[g], plainOf[b]};
            std::uint64_t out[3];
            Scale(colour, Weighted(colour[0], colour[1], colour[2]), target, plain, out);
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
