#include "codecs/resolution_units.h"

#include <cmath>

namespace zuzuviz::codecs {
namespace {

constexpr double kMetresPerInch = 0.0254;

std::uint32_t RoundedPerMetre(double perMetre) {
    if (!(perMetre >= 0.5) || perMetre >= 4294967295.5) return 0;  // NaN fails the first test
    return static_cast<std::uint32_t>(std::llround(perMetre));
}

}  // namespace

std::uint32_t PixelsPerMetreFromInch(double perInch) { return RoundedPerMetre(perInch / kMetresPerInch); }

std::uint32_t PixelsPerMetreFromCentimetre(double perCentimetre) { return RoundedPerMetre(perCentimetre * 100.0); }

double DotsPerInch(std::uint32_t pixelsPerMetre) {
    const double exact = pixelsPerMetre * kMetresPerInch;
    const double whole = std::round(exact);
    if (whole > 0 && PixelsPerMetreFromInch(whole) == pixelsPerMetre) return whole;
    return exact;
}

}  // namespace zuzuviz::codecs
