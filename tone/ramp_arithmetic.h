// Rewriting interleaved 16-bit samples through curves of two straight ramps
// by arithmetic instead of by table, sixteen samples at a time in AVX-512
// (the products in double precision): a 65,536-entry table looked up at
// the levels of a photo misses the first-level cache on most samples, while
// the ramp's sums cost the same whatever the levels.  A curve qualifies
// only once every one of its 65,536 levels has been computed here and found
// equal to its table, so that the bytes are the table's.  Callers check
// HasWideRampArithmetic() first and keep the table beside.
#ifndef ZUZUVIZ_TONE_RAMP_ARITHMETIC_H
#define ZUZUVIZ_TONE_RAMP_ARITHMETIC_H

#include <cstddef>
#include <cstdint>

namespace zuzuviz::detail {

// The two-ramp curve at 16 bits: 0 up to `low`, rising straight to 32,896
// at `mid`, then straight toward 65,792 at `high`, clamped to 65,535 (the
// 8-bit curve times 257).  Each level is the product of its distance from
// the ramp's start and the ramp's rise, taken in double and truncated.
struct Ramp16 {
    std::int32_t low = 0;
    std::int32_t mid = 0;
    std::int32_t high = 0;
    double lowRise = 0.0;   // 32,896 / (mid - low); 0 where mid == low
    double highRise = 0.0;  // 32,896 / (high - mid); 65,535 where high == mid
};

// The ramp between `low` and `high` whose midpoint is where `curve` first
// reaches 32,896, if `curve` is that ramp at every level.
bool FindRampWide(const std::uint16_t* curve, std::int32_t low, std::int32_t high, Ramp16* ramp);

// ramp[k] rewrites the sample at offset k of every pixel; null leaves it.
struct PixelRamps {
    int step = 3;  // samples a pixel, 1 to 4
    const Ramp16* ramp[4] = {nullptr, nullptr, nullptr, nullptr};
};

// Rewrites the `pixels` pixels that start at `first` whole vectors at a
// time, and answers how many pixels it did; the caller does the rest.
std::size_t MapRampsWide(std::uint16_t* first, std::size_t pixels, const PixelRamps& ramps);

}  // namespace zuzuviz::detail

#endif
