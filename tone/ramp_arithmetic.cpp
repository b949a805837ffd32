#include "tone/ramp_arithmetic.h"

#if defined(__x86_64__) || defined(__i386__)

#include "tone/wide_instructions.h"

// Only these functions use the AVX-512 instructions; the rest of the library
// keeps the baseline, and callers come here after HasWideRampArithmetic().
#define ZUZUVIZ_RAMPS __attribute__((target("avx512f")))

namespace zuzuviz::detail {
namespace {

constexpr std::int32_t kMidValue = 128 * 257;
constexpr std::int32_t kCeiling = 256 * 257;
constexpr std::int32_t kTop = 65535;
constexpr int kLanes = 8;
constexpr int kWideLanes = 16;
constexpr int kGroups = 3;  // 48 samples: a whole number of pixels of 1 to 4 samples

// Each lane's ramp, for eight samples (the doubles) or sixteen (the levels).
struct LaneRamps {
    __m512d low[2];
    __m512d highEnd[2];  // high + 1: levels above it give the top as it does
    __m512d mid[2];
    __m512d lowRise[2];
    __m512d highRise[2];
    __m512i midLevel;
    __mmask16 keep;  // lanes whose samples stay as they are
};

// Half of a vector of levels through its ramps, as the distance into the
// ramp each level is on times that ramp's rise, truncated: the lower ramp
// below the midpoint, the upper from it on.  Each level is clamped into its
// ramp's span first, so that every product stays far inside the 32-bit
// range the truncation gives, and the products are the ones the table's
// builder took.
ZUZUVIZ_RAMPS inline __m256i RampHalf(__m256i levels, __mmask8 lower, const LaneRamps& r, int h) {
    const __m512d x = _mm512_min_pd(_mm512_max_pd(_mm512_cvtepi32_pd(levels), r.low[h]), r.highEnd[h]);
    const __m512d start = _mm512_mask_blend_pd(lower, r.mid[h], r.low[h]);
    const __m512d rise = _mm512_mask_blend_pd(lower, r.highRise[h], r.lowRise[h]);
    return _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_sub_pd(x, start), rise));
}

// The curves at sixteen levels: the upper ramp starts at the midpoint's
// value and stops at the top.
ZUZUVIZ_RAMPS inline __m512i RampLevels(__m512i levels, const LaneRamps& r) {
    const __mmask16 lower = _mm512_cmplt_epi32_mask(levels, r.midLevel);
    const __m256i low = RampHalf(_mm512_castsi512_si256(levels), static_cast<__mmask8>(lower), r, 0);
    const __m256i high = RampHalf(_mm512_extracti64x4_epi64(levels, 1), static_cast<__mmask8>(lower >> 8), r, 1);
    __m512i mapped = _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
    mapped = _mm512_mask_add_epi32(mapped, static_cast<__mmask16>(~lower), mapped, _mm512_set1_epi32(kMidValue));
    mapped = _mm512_min_epi32(mapped, _mm512_set1_epi32(kTop));
    return _mm512_mask_blend_epi32(r.keep, mapped, levels);
}

ZUZUVIZ_RAMPS LaneRamps LanesOf(const Ramp16* const (&lanes)[kWideLanes]) {
    alignas(64) double low[kWideLanes], highEnd[kWideLanes], mid[kWideLanes], lowRise[kWideLanes], highRise[kWideLanes];
    alignas(64) std::int32_t midLevel[kWideLanes];
    unsigned keep = 0;
    static const Ramp16 kept{0, 0, 1, 0.0, 1.0};  // any ramp: its lanes are put back
    for (int k = 0; k < kWideLanes; ++k) {
        const Ramp16& ramp = lanes[k] != nullptr ? *lanes[k] : kept;
        if (lanes[k] == nullptr) keep |= 1u << k;
        low[k] = ramp.low;
        highEnd[k] = ramp.high + 1.0;
        mid[k] = ramp.mid;
        lowRise[k] = ramp.lowRise;
        highRise[k] = ramp.highRise;
        midLevel[k] = ramp.mid;
    }
    LaneRamps r;
    for (int h = 0; h < 2; ++h) {
        r.low[h] = _mm512_load_pd(low + h * kLanes);
        r.highEnd[h] = _mm512_load_pd(highEnd + h * kLanes);
        r.mid[h] = _mm512_load_pd(mid + h * kLanes);
        r.lowRise[h] = _mm512_load_pd(lowRise + h * kLanes);
        r.highRise[h] = _mm512_load_pd(highRise + h * kLanes);
    }
    r.midLevel = _mm512_load_si512(midLevel);
    r.keep = static_cast<__mmask16>(keep);
    return r;
}

ZUZUVIZ_RAMPS bool MatchesEveryLevel(const std::uint16_t* curve, const Ramp16& ramp) {
    const Ramp16* lanes[kWideLanes];
    for (const Ramp16*& lane : lanes) lane = &ramp;
    const LaneRamps r = LanesOf(lanes);
    const __m512i step = _mm512_set1_epi32(kWideLanes);
    __m512i levels = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (std::int32_t level = 0; level <= kTop; level += kWideLanes) {
        const __m512i table =
            _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(curve + level)));
        if (_mm512_cmpneq_epi32_mask(RampLevels(levels, r), table) != 0) return false;
        levels = _mm512_add_epi32(levels, step);
    }
    return true;
}

}  // namespace

bool FindRampWide(const std::uint16_t* curve, std::int32_t low, std::int32_t high, Ramp16* ramp) {
    if (low < 0 || low >= high || high > kTop) return false;
    std::int32_t mid = low;
    while (mid <= high && curve[mid] < kMidValue) ++mid;
    if (mid > high) return false;
    // The rises as the builder divides them, so that the products match.
    Ramp16 found;
    found.low = low;
    found.mid = mid;
    found.high = high;
    found.lowRise = mid > low ? static_cast<double>(kMidValue) / (mid - low) : 0.0;
    found.highRise = high > mid ? static_cast<double>(kCeiling - kMidValue) / (high - mid) : double(kTop);
    if (!MatchesEveryLevel(curve, found)) return false;
    *ramp = found;
    return true;
}

ZUZUVIZ_RAMPS std::size_t MapRampsWide(std::uint16_t* first, std::size_t pixels, const PixelRamps& ramps) {
    constexpr std::size_t kBlock = kWideLanes * kGroups;
    const auto step = static_cast<std::size_t>(ramps.step);
    const std::size_t blocks = pixels * step / kBlock;
    if (blocks == 0) return 0;
    LaneRamps groups[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        const Ramp16* lanes[kWideLanes];
        for (int k = 0; k < kWideLanes; ++k) {
            lanes[k] = ramps.ramp[static_cast<std::size_t>(g * kWideLanes + k) % step];
        }
        groups[g] = LanesOf(lanes);
    }
    std::uint16_t* p = first;
    for (std::size_t b = 0; b < blocks; ++b, p += kBlock) {
        for (int g = 0; g < kGroups; ++g) {
            auto* at = reinterpret_cast<__m256i*>(p + g * kWideLanes);
            const __m512i levels = _mm512_cvtepu16_epi32(_mm256_loadu_si256(at));
            _mm256_storeu_si256(at, _mm512_cvtepi32_epi16(RampLevels(levels, groups[g])));
        }
    }
    return blocks * kBlock / step;
}

}  // namespace zuzuviz::detail

#else

namespace zuzuviz::detail {

bool FindRampWide(const std::uint16_t*, std::int32_t, std::int32_t, Ramp16*) { return false; }

std::size_t MapRampsWide(std::uint16_t*, std::size_t, const PixelRamps&) { return 0; }

}  // namespace zuzuviz::detail

#endif
