#include "toolbox/luminance_pass.h"

#include <algorithm>
#include <cmath>

namespace zuzuviz::toolbox_impl {
namespace {

constexpr std::int64_t kRedWeight = 299;
constexpr std::int64_t kGreenWeight = 587;
constexpr std::int64_t kBlueWeight = 114;
constexpr std::int64_t kWeightSum = 1000;
constexpr std::int64_t kTop = 65535;
constexpr auto kSpreadAllowance = static_cast<std::int64_t>(kLuminanceSpreadAllowance);

std::int64_t Weighted(std::int64_t r, std::int64_t g, std::int64_t b) {
    return kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
}

std::int64_t Spread(const std::int64_t c[3]) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

// Rounds a non-negative value half up (truncation is the floor there).
// NOLINTNEXTLINE(bugprone-incorrect-roundings): never negative, so adding a half rounds half up
inline std::int64_t RoundUp(double value) { return static_cast<std::int64_t>(value + 0.5); }

// One pixel: `balanced` the colour curves' values, `weighted` their
// luminance (weights of 1000), `target` the combined curve at the pixel's
// level, `plain` the combined curve at each of its samples.  With
// g = 1000 target / weighted, s = balanced x g spreads spread(balanced) x g;
// past the allowance the pixel is moved toward `plain`, which multiplied
// out needs one division either way (signed 64-bit values throughout,
// which convert to double in one instruction; every product fits in 2^53).
inline void Scale(const std::int64_t balanced[3], std::int64_t weighted, std::int64_t target,
                  const std::int64_t plain[3], std::int64_t out[3]) {
    if (weighted == 0) {
        out[0] = out[1] = out[2] = target;
        return;
    }
    const std::int64_t scaledTarget = target * kWeightSum;
    const std::int64_t plainSpread = Spread(plain);
    // spread(s) - spread(p) - allowance, times `weighted`.
    const std::int64_t excess = Spread(balanced) * scaledTarget - (plainSpread + kSpreadAllowance) * weighted;
    if (excess <= 0) {
        const double gain = static_cast<double>(scaledTarget) / static_cast<double>(weighted);
        for (int c = 0; c < 3; ++c) out[c] = std::min(kTop, RoundUp(static_cast<double>(balanced[c]) * gain));
        return;
    }
    const double share = static_cast<double>(kSpreadAllowance) /
                         static_cast<double>(Spread(balanced) * scaledTarget - plainSpread * weighted);
    for (int c = 0; c < 3; ++c) {
        const double moved = static_cast<double>(plain[c]) +
                             static_cast<double>(balanced[c] * scaledTarget - plain[c] * weighted) * share;
        out[c] = moved <= 0.0 ? 0 : std::min(kTop, RoundUp(moved));
    }
}

inline std::int64_t Blend(std::int64_t in, std::int64_t out, double share) {
    return RoundUp(static_cast<double>(in) + static_cast<double>(out - in) * share);
}

template <typename Sample>
Sample* RowOf(const tone::SampleRows<Sample>& rows, std::int32_t y) {
    return reinterpret_cast<Sample*>(reinterpret_cast<unsigned char*>(rows.first) +
                                     static_cast<std::ptrdiff_t>(y) * rows.stride);
}

template <typename Sample>
void MapPlain(const tone::SampleRows<Sample>& rows, const tone::SampleLayout& layout, const LuminanceCurves& curves) {
    constexpr std::int64_t widen = sizeof(Sample) == 1 ? 257 : 1;
    const std::ptrdiff_t step = layout.samplesPerPixel;
    const bool blend = curves.strength != 100.0;
    const double share = curves.strength / 100.0;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        Sample* p = RowOf(rows, y);
        for (std::int32_t x = 0; x < rows.width; ++x, p += step) {
            const std::int64_t in[3] = {p[layout.red] * widen, p[layout.green] * widen, p[layout.blue] * widen};
            const std::int64_t level = (Weighted(in[0], in[1], in[2]) + kWeightSum / 2) / kWeightSum;
            const std::int64_t target = curves.combined[level];
            const std::int64_t balanced[3] = {curves.colour[0][in[0]], curves.colour[1][in[1]],
                                              curves.colour[2][in[2]]};
            const std::int64_t plain[3] = {curves.combined[in[0]], curves.combined[in[1]], curves.combined[in[2]]};
            std::int64_t out[3];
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

}  // namespace

// 8-bit samples: everything that depends on one sample is read from tables
// of 256 (its part of the luminance, its colour curve, its combined curve).
void MapLuminanceByTables(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                          const LuminanceCurves& curves) {
    std::uint32_t inLuma[3][256];
    std::uint16_t balanced[3][256];
    std::uint16_t plainOf[256];
    const std::int64_t weights[3] = {kRedWeight, kGreenWeight, kBlueWeight};
    for (int c = 0; c < 3; ++c) {
        for (std::uint32_t v = 0; v < 256; ++v) {
            inLuma[c][v] = static_cast<std::uint32_t>(weights[c] * v * 257);
            balanced[c][v] = curves.colour[c][v * 257];
        }
    }
    for (std::uint32_t v = 0; v < 256; ++v) plainOf[v] = curves.combined[v * 257];
    // Offsets and tables in locals: the byte stores below may alias
    // anything the compiler cannot see is not the picture.
    const std::ptrdiff_t step = layout.samplesPerPixel;
    const int red = layout.red, green = layout.green, blue = layout.blue;
    const std::uint16_t* const combined = curves.combined;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        std::uint8_t* p = RowOf(rows, y);
        for (std::int32_t x = 0; x < rows.width; ++x, p += step) {
            const std::uint8_t r = p[red], g = p[green], b = p[blue];
            const std::uint32_t level = (inLuma[0][r] + inLuma[1][g] + inLuma[2][b] + 500u) / 1000u;
            const std::int64_t target = combined[level];
            const std::int64_t colour[3] = {balanced[0][r], balanced[1][g], balanced[2][b]};
            const std::int64_t plain[3] = {plainOf[r], plainOf[g], plainOf[b]};
            std::int64_t out[3];
            Scale(colour, Weighted(colour[0], colour[1], colour[2]), target, plain, out);
            p[red] = static_cast<std::uint8_t>((out[0] + 128) / 257);
            p[green] = static_cast<std::uint8_t>((out[1] + 128) / 257);
            p[blue] = static_cast<std::uint8_t>((out[2] + 128) / 257);
        }
    }
}

void MapLuminance(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                  const LuminanceCurves& curves) {
#ifdef ZUZUVIZ_REFERENCE_PIXEL_PASSES
    constexpr bool kFastForms = false;
#else
    constexpr bool kFastForms = true;
#endif
    // Grey layouts and strength blends take the plain loop; the wide form
    // first fills tables of 255,001 entries, which small stripes do not
    // repay.
    constexpr std::int64_t kWideLeast = 65536;
    const bool wideRepays = std::int64_t{rows.width} * rows.height >= kWideLeast;
    if (!kFastForms || curves.strength != 100.0 || layout.IsGrey()) {
        MapPlain(rows, layout, curves);
    } else if (!wideRepays || !MapLuminanceWide(rows, layout, curves)) {
        MapLuminanceByTables(rows, layout, curves);
    }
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
