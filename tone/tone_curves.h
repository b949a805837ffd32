// The black and white point searches, the clip count of a level and the
// two-ramp curve: one code for ToneLevels's 256 levels and for the
// toolbox's 256 and 65,536.  Templates over the number of levels and over
// how a counter or a curve entry is reached, so that each caller keeps its
// own table layout.
#ifndef ZUZUVIZ_TONE_TONE_CURVES_H
#define ZUZUVIZ_TONE_TONE_CURVES_H

#include <cmath>
#include <cstdint>

namespace zuzuviz::tone {

// The lowest level at which the counts summed from level 0 first exceed
// `count`.  The search stops at the top level, whose counter it never
// reads, so a histogram that never exceeds `count` answers the top level.
template <typename CountAt>
std::int32_t FindLowLevel(std::int64_t count, std::int32_t levels, CountAt countAt) {
    const std::int32_t top = levels - 1;
    std::int32_t level = 0;
    std::int64_t sum = 0;
    while (sum <= count) {
        sum += static_cast<std::int64_t>(countAt(level));
        if (sum <= count) ++level;
        if (level >= top) break;
    }
    return level;
}

// The highest level at which the counts summed from the top level first
// exceed `count`; stops at level 0 without reading it.
template <typename CountAt>
std::int32_t FindHighLevel(std::int64_t count, std::int32_t levels, CountAt countAt) {
    std::int32_t level = levels - 1;
    std::int64_t sum = 0;
    while (sum <= count) {
        sum += static_cast<std::int64_t>(countAt(level));
        if (sum <= count) --level;
        if (level <= 0) break;
    }
    return level;
}

// The pixels a level (1..20) clips at each end: level x 0.001 first, then
// times the pixel total, in double precision, truncated.
inline std::uint64_t LevelClipCount(std::uint64_t pixelTotal, std::uint16_t level) {
    const double fraction = level * 0.001;
    return static_cast<std::uint64_t>(std::trunc(static_cast<double>(pixelTotal) * fraction));
}

// Where a ramp curve climbs to.  At 8 bits the curve meets 128 at its
// midpoint and aims at 256 (clamped to 255) at the white point; a wider
// curve scales both by `scale` (257 for 16 bits, so that it is the 8-bit
// curve times 257).
struct RampShape {
    std::int32_t levels = 256;
    std::int32_t midValue = 128;
    std::int32_t ceiling = 256;
};

inline RampShape ScaledRamp(std::int32_t levels, std::int32_t scale) {
    return RampShape{levels, 128 * scale, 256 * scale};
}

// Writes the two-ramp curve: 0 below `low`, the top value above `high`,
// midValue at the level `percentage` per cent of the way from `low` to
// `high`, straight ramps between.  Every product is taken in double and
// truncated in the order written here, which is what makes the 8-bit curve
// the one the exports have always produced.  Callers have checked
// 0 <= low < high < levels and 0 <= percentage <= 100.
template <typename Write>
void WriteRampCurve(std::int32_t low, std::int32_t high, double percentage, const RampShape& shape, Write&& write) {
    const std::int32_t top = shape.levels - 1;
    const std::int32_t span = high - low;
    const std::int32_t mid = low + static_cast<std::int32_t>(std::trunc((percentage * 0.01) * span));

    for (std::int32_t i = 0; i < low; ++i) write(i, 0);
    for (std::int32_t i = high + 1; i < shape.levels; ++i) write(i, top);
    if (mid > low) {
        const double rise = static_cast<double>(shape.midValue) / (mid - low);
        // The conversion truncates toward zero as std::trunc does; without
        // the call, the loops vectorise.
        for (std::int32_t i = low; i < mid; ++i) write(i, static_cast<std::int32_t>((i - low) * rise));
    }
    write(mid, shape.midValue);
    if (high > mid) {
        const double rise = static_cast<double>(shape.ceiling - shape.midValue) / (high - mid);
        for (std::int32_t i = mid + 1; i <= high; ++i) {
            const std::int32_t value = shape.midValue + static_cast<std::int32_t>((i - mid) * rise);
            write(i, value > top ? top : value);
        }
    }
}

}  // namespace zuzuviz::tone

#endif
