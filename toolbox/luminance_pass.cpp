#include "toolbox/luminance_pass.h"

#include <cmath>

namespace zuzuviz::toolbox_impl {
namespace {

constexpr std::uint64_t kRedWeight = 299;
constexpr std::uint64_t kGreenWeight = 587;
constexpr std::uint64_t kBlueWeight = 114;
constexpr std::uint64_t kWeightSum = 1000;

std::uint64_t Weighted(std::uint64_t r, std::uint64_t g, std::uint64_t b) {
    return kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
}

constexpr std::uint64_t kTop = 65535;

template <typename Sample>
void MapPlain(const tone::SampleRows<Sample>& rows, const tone::SampleLayout& layout, const LuminanceCurves& curves) {
    constexpr std::uint64_t widen = sizeof(Sample) == 1 ? 257 : 1;
    const std::ptrdiff_t step = layout.samplesPerPixel;
    const bool blend = curves.strength != 100.0;
    const double share = curves.strength / 100.0;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        Sample* p = reinterpret_cast<Sample*>(reinterpret_cast<unsigned char*>(rows.first) +
                                              static_cast<std::ptrdiff_t>(y) * rows.stride);
        for (std::int32_t x = 0; x < rows.width; ++x, p += step) {
            const std::uint64_t in[3] = {p[layout.red] * widen, p[layout.green] * widen, p[layout.blue] * widen};
            const std::uint64_t level = (Weighted(in[0], in[1], in[2]) + kWeightSum / 2) / kWeightSum;
            const std::uint64_t target = curves.combined[level];
            const std::uint64_t balanced[3] = {curves.colour[0][in[0]], curves.colour[1][in[1]],
                                               curves.colour[2][in[2]]};
            const std::uint64_t weighted = Weighted(balanced[0], balanced[1], balanced[2]);
            std::uint64_t out[3];
            for (int c = 0; c < 3; ++c) {
                if (weighted == 0) {
                    out[c] = target;
                } else {
                    const std::uint64_t scaled = (2 * balanced[c] * target * kWeightSum + weighted) / (2 * weighted);
                    out[c] = scaled > kTop ? kTop : scaled;
                }
                if (blend) {
                    const double moved =
                        static_cast<double>(in[c]) + (static_cast<double>(out[c]) - static_cast<double>(in[c])) * share;
                    out[c] = static_cast<std::uint64_t>(std::floor(moved + 0.5));
                }
            }
            p[layout.red] = static_cast<Sample>((out[0] + widen / 2) / widen);
            p[layout.green] = static_cast<Sample>((out[1] + widen / 2) / widen);
            p[layout.blue] = static_cast<Sample>((out[2] + widen / 2) / widen);
        }
    }
}

}  // namespace

void MapLuminance(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                  const LuminanceCurves& curves) {
    MapPlain(rows, layout, curves);
}

void MapLuminance(const tone::SampleRows<std::uint16_t>& rows, const tone::SampleLayout& layout,
                  const LuminanceCurves& curves) {
    MapPlain(rows, layout, curves);
}

}  // namespace zuzuviz::toolbox_impl
