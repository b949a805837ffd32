#include "toolbox/equalize_rows.h"

#include <algorithm>

namespace zuzuviz::toolbox_impl {
namespace {

inline std::size_t BinIndex(float luminance) {
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): never negative, so adding a half rounds half up
    return static_cast<std::size_t>(std::min(luminance, 1.0f) * float(kEqualizeLinearSteps - 1) + 0.5f);
}

}  // namespace

template <typename Sample>
void EqualizeBins(const Sample* row, std::int32_t width, const tone::SampleLayout& layout, const EqualizeTables& tables,
                  std::uint16_t* bins) {
    const std::int32_t step = layout.samplesPerPixel;
    const float* const linear = tables.linear;
    const Sample* p = row;
    for (std::int32_t x = 0; x < width; ++x, p += step) {
        const float luminance = layout.IsGrey() ? linear[p[layout.red]]
                                                : 0.2126f * linear[p[layout.red]] + 0.7152f * linear[p[layout.green]] +
                                                      0.0722f * linear[p[layout.blue]];
        bins[x] = tables.binOf[BinIndex(luminance)];
    }
}

// Tables, offsets and curves are held in locals: the sample stores may
// alias anything the compiler cannot see is not the picture.
template <typename Sample>
void EqualizeMapRow(Sample* row, std::int32_t width, const tone::SampleLayout& layout, const EqualizeTables& tables,
                    const EqualizeBlend& blend) {
    const float* const linear = tables.linear;
    const std::uint16_t* const binOf = tables.binOf;
    const float* const luminanceOfFine = tables.luminanceOfFine;
    const std::uint16_t* const encoded = tables.encoded;
    const float top = float(kEqualizeLinearSteps - 1);
    const float fine = float(kEqualizeFineSteps);
    const std::int32_t step = layout.samplesPerPixel;
    const int red = layout.red, green = layout.green, blue = layout.blue;
    const bool grey = layout.IsGrey();
    const float* const upper = blend.upper;
    const float* const lower = blend.lower;
    const float down = blend.down;
    const auto encode = [&](float v) {
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): never negative, so adding a half rounds half up
        return static_cast<Sample>(encoded[static_cast<std::size_t>(v * top + 0.5f)]);
    };
    Sample* p = row;
    for (std::int32_t x = 0; x < width; ++x, p += step) {
        const float r = linear[p[red]], g = linear[p[green]], b = linear[p[blue]];
        const float luminance = grey ? r : 0.2126f * r + 0.7152f * g + 0.0722f * b;
        const std::size_t bin = binOf[BinIndex(luminance)];
        const std::size_t l = static_cast<std::size_t>(blend.left[x]) + bin;
        const std::size_t rr = static_cast<std::size_t>(blend.right[x]) + bin;
        const float a = blend.across[x];
        const float above = upper[l] + (upper[rr] - upper[l]) * a;
        const float below = lower[l] + (lower[rr] - lower[l]) * a;
        const float lightness = above + (below - above) * down;
        // NOLINTNEXTLINE(bugprone-incorrect-roundings): never negative, so adding a half rounds half up
        const float wanted = luminanceOfFine[static_cast<std::size_t>(lightness * fine + 0.5f)];
        if (grey) {
            p[red] = encode(wanted);
            continue;
        }
        if (luminance <= 0.0f) {
            const Sample value = encode(wanted);
            p[red] = value;
            p[green] = value;
            p[blue] = value;
            continue;
        }
        // Linear light scaled; where a channel would pass the top, mixed
        // with grey of the same luminance.
        const float ratio = wanted / luminance;
        float c[3] = {r * ratio, g * ratio, b * ratio};
        const float high = std::max({c[0], c[1], c[2]});
        if (high > 1.0f) {
            const float mix = (high - 1.0f) / (high - wanted);
            for (float& v : c) v += (wanted - v) * mix;
        }
        const Sample outRed = encode(c[0]), outGreen = encode(c[1]), outBlue = encode(c[2]);
        p[red] = outRed;
        p[green] = outGreen;
        p[blue] = outBlue;
    }
}

template void EqualizeBins<std::uint8_t>(const std::uint8_t*, std::int32_t, const tone::SampleLayout&,
                                         const EqualizeTables&, std::uint16_t*);
template void EqualizeBins<std::uint16_t>(const std::uint16_t*, std::int32_t, const tone::SampleLayout&,
                                          const EqualizeTables&, std::uint16_t*);
template void EqualizeMapRow<std::uint8_t>(std::uint8_t*, std::int32_t, const tone::SampleLayout&,
                                           const EqualizeTables&, const EqualizeBlend&);
template void EqualizeMapRow<std::uint16_t>(std::uint16_t*, std::int32_t, const tone::SampleLayout&,
                                            const EqualizeTables&, const EqualizeBlend&);

}  // namespace zuzuviz::toolbox_impl
