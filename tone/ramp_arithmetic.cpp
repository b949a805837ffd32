#include "tone/ramp_arithmetic.h"

#if defined(__x86_64__) || defined(__i386__)

// GCC 12 takes the undefined upper lanes its own AVX-512 conversions start
// from for uninitialised values (a false alarm, in its header's lines).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

// Only these functions use the AVX-512 instructions; the rest of the library
// keeps the baseline, and callers come here after HasWideRampArithmetic().
#define ZUZUVIZ_RAMPS __attribute__((target("avx512f,avx512vl")))

namespace zuzuviz::detail {
namespace {

constexpr std::int32_t kMidValue = 128 * 257;
constexpr std::int32_t kCeiling = 256 * 257;
constexpr std::int32_t kTop = 65535;
constexpr int kLanes = 8;
constexpr int kGroups = 3;  // 24 samples: a whole number of pixels of 1 to 4 samples

// Each lane's ramp, one lane per sample of a group of eight.
struct LaneRamps {
    __m512d low;
    __m512d highEnd;  // high + 1: levels above it give the top as it does
    __m512d mid;
    __m512d lowRise;
    __m512d highRise;
    __m256i midLevel;
    __mmask8 keep;  // lanes whose samples stay as they are
};

// The curve at eight levels.  Each level is clamped into its ramp's span
// first, so that every product stays far inside the 32-bit range the
// truncation gives, and the products are the ones the table's builder took.
ZUZUVIZ_RAMPS inline __m256i RampLevels(__m256i levels, const LaneRamps& r) {
    const __m512d x = _mm512_cvtepi32_pd(levels);
    const __m256i rising = _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_sub_pd(_mm512_max_pd(x, r.low), r.low), r.lowRise));
    const __m256i upper =
        _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_sub_pd(_mm512_min_pd(x, r.highEnd), r.mid), r.highRise));
    const __m256i falling =
        _mm256_min_epi32(_mm256_add_epi32(upper, _mm256_set1_epi32(kMidValue)), _mm256_set1_epi32(kTop));
    const __m256i mapped = _mm256_mask_blend_epi32(_mm256_cmplt_epi32_mask(levels, r.midLevel), falling, rising);
    return _mm256_mask_blend_epi32(r.keep, mapped, levels);
}

ZUZUVIZ_RAMPS LaneRamps LanesOf(const Ramp16* const (&lanes)[kLanes]) {
    alignas(64) double low[kLanes], highEnd[kLanes], mid[kLanes], lowRise[kLanes], highRise[kLanes];
    alignas(32) std::int32_t midLevel[kLanes];
    unsigned keep = 0;
    static const Ramp16 kept{0, 0, 1, 0.0, 1.0};  // any ramp: its lanes are put back
    for (int k = 0; k < kLanes; ++k) {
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
    r.low = _mm512_load_pd(low);
    r.highEnd = _mm512_load_pd(highEnd);
    r.mid = _mm512_load_pd(mid);
    r.lowRise = _mm512_load_pd(lowRise);
    r.highRise = _mm512_load_pd(highRise);
    r.midLevel = _mm256_load_si256(reinterpret_cast<const __m256i*>(midLevel));
    r.keep = static_cast<__mmask8>(keep);
    return r;
}

ZUZUVIZ_RAMPS bool MatchesEveryLevel(const std::uint16_t* curve, const Ramp16& ramp) {
    const Ramp16* const lanes[kLanes] = {&ramp, &ramp, &ramp, &ramp, &ramp, &ramp, &ramp, &ramp};
    const LaneRamps r = LanesOf(lanes);
    const __m256i step = _mm256_set1_epi32(kLanes);
    __m256i levels = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (std::int32_t level = 0; level <= kTop; level += kLanes) {
        const __m256i table = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(curve + level)));
        if (_mm256_cmpneq_epi32_mask(RampLevels(levels, r), table) != 0) return false;
        levels = _mm256_add_epi32(levels, step);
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
    constexpr std::size_t kBlock = kLanes * kGroups;
    const auto step = static_cast<std::size_t>(ramps.step);
    LaneRamps groups[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        const Ramp16* lanes[kLanes];
        for (int k = 0; k < kLanes; ++k) lanes[k] = ramps.ramp[static_cast<std::size_t>(g * kLanes + k) % step];
        groups[g] = LanesOf(lanes);
    }
    const std::size_t blocks = pixels * step / kBlock;
    std::uint16_t* p = first;
    for (std::size_t b = 0; b < blocks; ++b, p += kBlock) {
        for (int g = 0; g < kGroups; ++g) {
            auto* at = reinterpret_cast<__m128i*>(p + g * kLanes);
            const __m256i levels = _mm256_cvtepu16_epi32(_mm_loadu_si128(at));
            _mm_storeu_si128(at, _mm256_cvtepi32_epi16(RampLevels(levels, groups[g])));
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
