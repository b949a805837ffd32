#include "image/fit_to_box.h"

#include <cmath>

namespace zuzuviz {
namespace {

bool TruncateToInt32(double value, std::int32_t* out) {
    // NaN fails both comparisons.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
    *out = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace

bool FitWithAspect(std::int32_t width, std::int32_t height, std::int32_t boxWidth, std::int32_t boxHeight,
                   std::int32_t* fittedWidth, std::int32_t* fittedHeight) {
    const double acrossScale = static_cast<double>(width) / static_cast<double>(boxWidth);
    const double downScale = static_cast<double>(height) / static_cast<double>(boxHeight);
    const double scale = acrossScale > downScale ? acrossScale : downScale;
    std::int32_t fittedAcross = 0;
    std::int32_t fittedDown = 0;
    if (!TruncateToInt32(static_cast<double>(width) / scale, &fittedAcross) ||
        !TruncateToInt32(static_cast<double>(height) / scale, &fittedDown)) {
        return false;
    }
    *fittedWidth = fittedAcross;
    *fittedHeight = fittedDown;
    return true;
}

}  // namespace zuzuviz
