// The luminance loop for 8-bit colour pixels, 16 at a time with AVX-512.
//
// Each block of 16 pixels is first worked out in single precision, which
// is quick, together with a bound on how far each result can lie from the
// exact one.  An 8-bit output only changes where the exact value crosses
// one of the rounding edges between two bytes, so where every result lies
// further than its bound from the nearest edge, its byte is the plain
// loop's byte.  The few blocks where one does not (and where the choice
// between the gain and the bounded move is too close to call) are worked
// out again with the plain loop's own double-precision steps, lane by
// lane: every product the plain loop forms in 64-bit integers stays below
// 2^53 and so is exact in a double, and each quotient, product and sum is
// rounded once as the plain loop rounds it (this file is built without
// contraction into fused multiply-adds; the quick steps ask for theirs).
#include "toolbox/luminance_pass.h"

#if defined(__x86_64__) || defined(__i386__)

#include "tone/wide_instructions.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "tone/cpu_features.h"

#define ZUZUVIZ_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace zuzuviz::toolbox_impl {
namespace {

constexpr int kLanes = 16;
constexpr std::int32_t kLumaTop = 255 * 1000;  // Y of white at 8 bits

// What stays the same for every block of a picture: the tables in the form
// the gathers read and the layout's byte permutes.
struct WideTables {
    // Each channel's colour curve at v x 257 in the low half, the combined
    // curve there in the high half.
    alignas(64) std::uint32_t packed[3][256];
    // The same as 256-entry byte tables in registers' worth: each channel's
    // colour curve (low bytes, high bytes), and the combined curve.
    __m512i colourBytes[3][2][4];
    __m512i plainBytes[2][4];
    // For each of four blocks, where its pixels' low and high bytes are
    // taken from to make 32-bit lanes (WidenToBlocks).
    __m512i toWords[4];
    // The combined curve at the level of each 8-bit luminance Y, that is
    // at (257 Y + 500) / 1000, and one more entry, so that a 32-bit read
    // of the last one stays inside.
    std::vector<std::uint16_t> targetOfLuma;
    __m512i toPlanes;    // pixel bytes -> red in bytes 0..15, green 16..31, blue 32..47
    __m512i toPixels;    // the inverse, for the bytes of red, green and blue
    __mmask64 rgbBytes;  // which bytes of 16 pixels are red, green or blue
    int step;
};

ZUZUVIZ_WIDE void ByteTable(const std::uint16_t* curve, int shift, __m512i (&table)[4]) {
    alignas(64) std::uint8_t bytes[256];
    for (std::uint32_t v = 0; v < 256; ++v) bytes[v] = static_cast<std::uint8_t>(curve[v * 257] >> shift);
    for (int q = 0; q < 4; ++q) table[q] = _mm512_load_si512(bytes + 64 * q);
}

ZUZUVIZ_WIDE void PrepareTables(const LuminanceCurves& curves, WideTables& tables) {
    for (int c = 0; c < 3; ++c) {
        for (std::uint32_t v = 0; v < 256; ++v) {
            tables.packed[c][v] = curves.colour[c][v * 257] | std::uint32_t{curves.combined[v * 257]} << 16;
        }
        ByteTable(curves.colour[c], 0, tables.colourBytes[c][0]);
        ByteTable(curves.colour[c], 8, tables.colourBytes[c][1]);
    }
    for (int b = 0; b < 4; ++b) {
        alignas(64) std::uint8_t from[64] = {};
        for (int j = 0; j < kLanes; ++j) {
            from[4 * j] = static_cast<std::uint8_t>(kLanes * b + j);
            from[4 * j + 1] = static_cast<std::uint8_t>(64 + kLanes * b + j);  // the second source
        }
        tables.toWords[b] = _mm512_load_si512(from);
    }
    ByteTable(curves.combined, 0, tables.plainBytes[0]);
    ByteTable(curves.combined, 8, tables.plainBytes[1]);
    tables.targetOfLuma.assign(static_cast<std::size_t>(kLumaTop) + 2, 0);
    for (std::int32_t y = 0; y <= kLumaTop; ++y) {
        tables.targetOfLuma[static_cast<std::size_t>(y)] = curves.combined[(257 * y + 500) / 1000];
    }
}

ZUZUVIZ_WIDE void PrepareLayout(const tone::SampleLayout& layout, WideTables& tables) {
    alignas(64) std::uint8_t toPlanes[64] = {};
    alignas(64) std::uint8_t toPixels[64] = {};
    const int step = layout.samplesPerPixel;
    const int offsets[3] = {layout.red, layout.green, layout.blue};
    std::uint64_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        for (int j = 0; j < kLanes; ++j) {
            const int at = j * step + offsets[c];
            toPlanes[c * kLanes + j] = static_cast<std::uint8_t>(at);
            toPixels[at] = static_cast<std::uint8_t>(c * kLanes + j);
            rgb |= std::uint64_t{1} << at;
        }
    }
    tables.toPlanes = _mm512_load_si512(toPlanes);
    tables.toPixels = _mm512_load_si512(toPixels);
    tables.rgbBytes = rgb;
    tables.step = step;
}

// What the table reads give 16 pixels, as 32-bit lanes.
struct Looked {
    __m512i colour[3];  // the colour curves' values
    __m512i plain[3];   // the combined curve at each sample
    __m512i target;     // the combined curve at the pixel's level
    __m512i weighted;   // the colour values' luminance, weights of 1000
    __m512i spread, plainSpread, colourHigh, plainHigh;
    __mmask16 dark;  // weighted luminance 0: grey at the target
};

ZUZUVIZ_WIDE inline __m512i Max3(__m512i a, __m512i b, __m512i c) {
    return _mm512_max_epi32(a, _mm512_max_epi32(b, c));
}
ZUZUVIZ_WIDE inline __m512i Min3(__m512i a, __m512i b, __m512i c) {
    return _mm512_min_epi32(a, _mm512_min_epi32(b, c));
}
ZUZUVIZ_WIDE inline __m512i Weighted(const __m512i (&v)[3]) {
    return _mm512_add_epi32(_mm512_add_epi32(_mm512_mullo_epi32(v[0], _mm512_set1_epi32(299)),
                                             _mm512_mullo_epi32(v[1], _mm512_set1_epi32(587))),
                            _mm512_mullo_epi32(v[2], _mm512_set1_epi32(114)));
}

ZUZUVIZ_WIDE inline void Inputs(__m512i planes, __m512i (&in)[3]) {
    in[0] = _mm512_cvtepu8_epi32(_mm512_castsi512_si128(planes));
    in[1] = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(planes, 1));
    in[2] = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(planes, 2));
}

// The rest of a block's reads and what follows from them, once its colour
// and combined-curve values are in.
ZUZUVIZ_WIDE inline void Complete(const __m512i (&in)[3], const WideTables& t, Looked& l) {
    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    l.target = _mm512_and_si512(_mm512_i32gather_epi32(Weighted(in), t.targetOfLuma.data(), 2), low16);
    l.weighted = Weighted(l.colour);
    l.colourHigh = Max3(l.colour[0], l.colour[1], l.colour[2]);
    l.spread = _mm512_sub_epi32(l.colourHigh, Min3(l.colour[0], l.colour[1], l.colour[2]));
    l.plainHigh = Max3(l.plain[0], l.plain[1], l.plain[2]);
    l.plainSpread = _mm512_sub_epi32(l.plainHigh, Min3(l.plain[0], l.plain[1], l.plain[2]));
    l.dark = _mm512_cmpeq_epi32_mask(l.weighted, _mm512_setzero_si512());
}

// One block, its colour and combined-curve values gathered.
ZUZUVIZ_WIDE inline Looked LookUp(__m512i source, const WideTables& t) {
    Looked l;
    __m512i in[3];
    Inputs(_mm512_permutexvar_epi8(t.toPlanes, source), in);
    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    for (int c = 0; c < 3; ++c) {
        const __m512i packed = _mm512_i32gather_epi32(in[c], t.packed[c], 4);
        l.colour[c] = _mm512_and_si512(packed, low16);
        l.plain[c] = _mm512_srli_epi32(packed, 16);
    }
    Complete(in, t, l);
    return l;
}

// A 256-entry byte table looked up for 64 bytes: two permutes take the
// entries by the low seven bits, the top bit picks between them.
ZUZUVIZ_WIDE inline __m512i LookUpBytes(const __m512i (&table)[4], __m512i index, __mmask64 upper) {
    const __m512i lower = _mm512_permutex2var_epi8(table[0], index, table[1]);
    const __m512i higher = _mm512_permutex2var_epi8(table[2], index, table[3]);
    return _mm512_mask_blend_epi8(upper, lower, higher);
}

// 16-bit values of 64 pixels, as low and high bytes, widened to the four
// blocks' 32-bit lanes in pixel order: one two-source byte permute a
// block, which puts pixel j's low byte in byte 4 j, its high byte next to
// it and zeros above.
ZUZUVIZ_WIDE inline void WidenToBlocks(__m512i low, __m512i high, const WideTables& t, __m512i (&blocks)[4]) {
    constexpr __mmask64 kLowWords = 0x3333333333333333;
    for (int b = 0; b < 4; ++b) blocks[b] = _mm512_maskz_permutex2var_epi8(kLowWords, low, t.toWords[b], high);
}

// Four blocks (64 pixels) at once, the colour and combined-curve values
// read from tables held in registers: each channel's samples of the four
// blocks in one vector, each table's low and high bytes looked up apart.
ZUZUVIZ_WIDE inline void LookUpFour(const __m512i (&sources)[4], const WideTables& t, Looked (&l)[4]) {
    __m512i planes[4];
    for (int b = 0; b < 4; ++b) planes[b] = _mm512_permutexvar_epi8(t.toPlanes, sources[b]);
    const __m512i redGreen01 = _mm512_shuffle_i32x4(planes[0], planes[1], _MM_SHUFFLE(1, 0, 1, 0));
    const __m512i redGreen23 = _mm512_shuffle_i32x4(planes[2], planes[3], _MM_SHUFFLE(1, 0, 1, 0));
    const __m512i blue01 = _mm512_shuffle_i32x4(planes[0], planes[1], _MM_SHUFFLE(2, 2, 2, 2));
    const __m512i blue23 = _mm512_shuffle_i32x4(planes[2], planes[3], _MM_SHUFFLE(2, 2, 2, 2));
    const __m512i channel[3] = {_mm512_shuffle_i32x4(redGreen01, redGreen23, _MM_SHUFFLE(2, 0, 2, 0)),
                                _mm512_shuffle_i32x4(redGreen01, redGreen23, _MM_SHUFFLE(3, 1, 3, 1)),
                                _mm512_shuffle_i32x4(blue01, blue23, _MM_SHUFFLE(2, 0, 2, 0))};
    for (int c = 0; c < 3; ++c) {
        const __mmask64 upper = _mm512_movepi8_mask(channel[c]);
        __m512i blocks[4];
        WidenToBlocks(LookUpBytes(t.colourBytes[c][0], channel[c], upper),
                      LookUpBytes(t.colourBytes[c][1], channel[c], upper), t, blocks);
        for (int b = 0; b < 4; ++b) l[b].colour[c] = blocks[b];
        WidenToBlocks(LookUpBytes(t.plainBytes[0], channel[c], upper), LookUpBytes(t.plainBytes[1], channel[c], upper),
                      t, blocks);
        for (int b = 0; b < 4; ++b) l[b].plain[c] = blocks[b];
    }
    for (int b = 0; b < 4; ++b) {
        __m512i in[3];
        Inputs(planes[b], in);
        Complete(in, t, l[b]);
    }
}

// (v + 128) / 257 for 0 <= v <= 65535, as a multiply and a shift.
ZUZUVIZ_WIDE inline __m512i ToByte(__m512i v) {
    return _mm512_srli_epi32(_mm512_mullo_epi32(_mm512_add_epi32(v, _mm512_set1_epi32(128)), _mm512_set1_epi32(65281)),
                             24);
}

// Red, green and blue bytes (in the low byte of 32-bit lanes) put back
// into the pixels of `source`, whose other bytes stay.
ZUZUVIZ_WIDE inline __m512i ToPixels(__m512i source, const __m512i (&bytes)[3], const WideTables& t) {
    __m512i planes = _mm512_castsi128_si512(_mm512_cvtepi32_epi8(bytes[0]));
    planes = _mm512_inserti32x4(planes, _mm512_cvtepi32_epi8(bytes[1]), 1);
    planes = _mm512_inserti32x4(planes, _mm512_cvtepi32_epi8(bytes[2]), 2);
    return _mm512_mask_permutexvar_epi8(source, t.rgbBytes, t.toPixels, planes);
}

// ---- the quick steps, in single precision ----------------------------------
//
// The rounding edges: the plain loop's byte is floor((x + 128.5) / 257) for
// its 16-bit result x before the clamps (x + 0.5 truncated, then (v + 128)
// / 257), held to 0..255.  The quick steps form u = (x + 128.5) x 65536 /
// 257 and round it to an integer, so that the byte is u >> 16 and u's low
// 16 bits say how near an edge it lies.  With e = 2^-24, the float's unit
// roundoff, x = c' g with g = 1000 target / Y' rounded twice (Y' is not
// always a float) and the scale by 65536 / 257 once more: u is off by at
// most 5 e u + 1 (below 7 units where it matters, u < 2^24), so a margin of
// 16 units is safe.  A bounded pixel's p + (s - p) a / (spread(s) -
// spread(p)) loses more where the two spreads are close: its margin is
// worked out per pixel (BoundedMargin).

constexpr float kScale = 65536.0f / 257.0f;
constexpr float kOffset = 128.5f * 65536.0f / 257.0f;
constexpr std::int32_t kGainMargin = 16;
// The bounded move's a x 65536 / 257: 25 x 257 x 65536 / 257, exact.
constexpr float kAllowanceScaled = 25.0f * 65536.0f;
static_assert(kLuminanceSpreadAllowance == 25 * 257, "the allowance the scaled constant is made from");
constexpr float kUnitRoundoff = 1.0f / 16777216.0f;

ZUZUVIZ_WIDE inline __m512 Float(__m512i v) { return _mm512_cvtepi32_ps(v); }

// A margin (units of u) for a bounded pixel.  With d = spread(s) -
// spread(p) >= a and R = spread(s) / d, the float d is off by at most
// (3 R + 1) e d, the share k = a / d by (3 R + 2) e k, each s - p by 2 e s +
// e |s - p|; so u is off by at most e (|s - p| k (3 R + 4) + 2 s k) + 4
// (the last for the additions near 2^24), where |s - p| <= max s + max p.
// Twice that, for the terms left out, plus one for the final rounding.
ZUZUVIZ_WIDE inline __m512 BoundedMargin(__m512 highest, __m512 plainHigh, __m512 spread, __m512 share) {
    const __m512 threeRPlusFour =
        _mm512_fmadd_ps(_mm512_mul_ps(spread, share), _mm512_set1_ps(3.0f / kAllowanceScaled), _mm512_set1_ps(4.0f));
    const __m512 inner =
        _mm512_fmadd_ps(_mm512_add_ps(highest, plainHigh), threeRPlusFour, _mm512_add_ps(highest, highest));
    return _mm512_fmadd_ps(_mm512_mul_ps(inner, share), _mm512_set1_ps(2.0f * kUnitRoundoff), _mm512_set1_ps(9.0f));
}

// The block's bytes, and in `unsure` the lanes the quick steps cannot
// vouch for.
ZUZUVIZ_WIDE inline void QuickBytes(const Looked& l, __m512i (&bytes)[3], __mmask16& unsure) {
    const __m512 scaledTarget = _mm512_mul_ps(Float(l.target), _mm512_set1_ps(1000.0f));  // exact
    const __m512 gain = _mm512_div_ps(scaledTarget, Float(l.weighted));
    const __m512 spread = _mm512_mul_ps(Float(l.spread), gain);
    const __m512 excess = _mm512_sub_ps(spread, Float(l.plainSpread));  // spread(s) - spread(p)
    // Off by less than 0.25 (3 e spread(s) + e d, spread(s) < 2^20).
    const __m512 allowance = _mm512_set1_ps(static_cast<float>(kLuminanceSpreadAllowance));
    const __mmask16 bounded = _mm512_cmp_ps_mask(excess, _mm512_add_ps(allowance, _mm512_set1_ps(0.25f)), _CMP_GT_OQ);
    const __mmask16 gained = _mm512_cmp_ps_mask(excess, _mm512_sub_ps(allowance, _mm512_set1_ps(0.25f)), _CMP_LT_OQ);
    unsure = static_cast<__mmask16>(~(bounded | gained) & ~l.dark);

    const __m512 scaledGain = _mm512_mul_ps(gain, _mm512_set1_ps(kScale));
    const __m512 lowest = _mm512_set1_ps(32768.0f);            // u of 0.5: byte 0
    const __m512 highest = _mm512_set1_ps(255.5f * 65536.0f);  // u of 255.5: byte 255
    const __m512 offset = _mm512_set1_ps(kOffset);
    if (bounded == 0) {
        // No lane moves toward its combined-curve colour: the gain alone,
        // with its fixed margin.
        const __m512i margins = _mm512_set1_epi32(kGainMargin);
        const __m512i twice = _mm512_set1_epi32(2 * kGainMargin);
        for (int c = 0; c < 3; ++c) {
            __m512 u = _mm512_fmadd_ps(Float(l.colour[c]), scaledGain, offset);
            u = _mm512_max_ps(_mm512_min_ps(u, highest), lowest);
            const __m512i rounded = _mm512_cvtps_epi32(u);
            const __m512i fromEdge = _mm512_and_si512(_mm512_add_epi32(rounded, margins), _mm512_set1_epi32(0xFFFF));
            unsure = static_cast<__mmask16>(unsure | (_mm512_cmplt_epu32_mask(fromEdge, twice) & ~l.dark));
            bytes[c] = _mm512_mask_blend_epi32(l.dark, _mm512_srli_epi32(rounded, 16), ToByte(l.target));
        }
        return;
    }
    const __m512 share = _mm512_div_ps(_mm512_set1_ps(kAllowanceScaled), excess);  // a / d, scaled
    const __m512 margin = BoundedMargin(_mm512_mul_ps(Float(l.colourHigh), gain), Float(l.plainHigh), spread, share);
    // Half a byte's step or more leaves every lane unsure (a margin past
    // the float's range, or not a number, comes to that too).
    const __m512i boundedMargin = _mm512_cvtps_epi32(_mm512_min_ps(margin, _mm512_set1_ps(32768.0f)));
    const __m512i margins = _mm512_mask_blend_epi32(bounded, _mm512_set1_epi32(kGainMargin), boundedMargin);
    const __m512i twice = _mm512_add_epi32(margins, margins);
    for (int c = 0; c < 3; ++c) {
        const __m512 colour = Float(l.colour[c]);
        const __m512 plain = Float(l.plain[c]);
        __m512 u = _mm512_fmadd_ps(colour, scaledGain, offset);
        const __m512 toward = _mm512_fmsub_ps(colour, gain, plain);  // s - p
        const __m512 moved = _mm512_fmadd_ps(toward, share, _mm512_fmadd_ps(plain, _mm512_set1_ps(kScale), offset));
        u = _mm512_mask_blend_ps(bounded, u, moved);
        u = _mm512_max_ps(_mm512_min_ps(u, highest), lowest);
        const __m512i rounded = _mm512_cvtps_epi32(u);
        const __m512i fromEdge = _mm512_and_si512(_mm512_add_epi32(rounded, margins), _mm512_set1_epi32(0xFFFF));
        unsure = static_cast<__mmask16>(unsure | (_mm512_cmplt_epu32_mask(fromEdge, twice) & ~l.dark));
        bytes[c] = _mm512_mask_blend_epi32(l.dark, _mm512_srli_epi32(rounded, 16), ToByte(l.target));
    }
}

// ---- the plain loop's steps, in double precision ---------------------------

// Eight pixels (one half of a block), as Scale() in luminance_pass.cpp has
// them.
struct Half {
    __m512d colour[3], plain[3];
    __m512d weighted, scaledTarget, spread, plainSpread;
    __mmask8 dark;
};

// Each channel rounded both ways (the gain's product, and the bounded
// pixel moved toward its combined-curve colour), before the clamps; the
// lanes to take the second from in `bounded`.
struct HalfResult {
    __m256i gained[3], moved[3];
    __mmask8 bounded;
};

ZUZUVIZ_WIDE inline __m256i Rounded(__m512d v) {
    // Truncation after adding a half: the plain loop's rounding of a value
    // that is not negative (negative ones are raised to 0 afterwards).
    return _mm512_cvttpd_epi32(_mm512_add_pd(v, _mm512_set1_pd(0.5)));
}

ZUZUVIZ_WIDE inline HalfResult ScaleHalf(const Half& h) {
    HalfResult r;
    const __m512d allowance = _mm512_set1_pd(static_cast<double>(kLuminanceSpreadAllowance));
    const __m512d spreadTimesTarget = _mm512_mul_pd(h.spread, h.scaledTarget);
    const __m512d excess =
        _mm512_sub_pd(spreadTimesTarget, _mm512_mul_pd(_mm512_add_pd(h.plainSpread, allowance), h.weighted));
    r.bounded = static_cast<__mmask8>(_mm512_cmp_pd_mask(excess, _mm512_setzero_pd(), _CMP_GT_OQ) & ~h.dark);
    // One division a lane: the gain, or a bounded pixel's share.
    __m512d numerator = _mm512_mask_blend_pd(r.bounded, h.scaledTarget, allowance);
    __m512d denominator = _mm512_mask_blend_pd(
        r.bounded, h.weighted, _mm512_sub_pd(spreadTimesTarget, _mm512_mul_pd(h.plainSpread, h.weighted)));
    denominator = _mm512_mask_blend_pd(h.dark, denominator, _mm512_set1_pd(1.0));
    numerator = _mm512_mask_blend_pd(h.dark, numerator, _mm512_setzero_pd());
    const __m512d quotient = _mm512_div_pd(numerator, denominator);
    for (int c = 0; c < 3; ++c) {
        r.gained[c] = Rounded(_mm512_mul_pd(h.colour[c], quotient));
        const __m512d toward =
            _mm512_sub_pd(_mm512_mul_pd(h.colour[c], h.scaledTarget), _mm512_mul_pd(h.plain[c], h.weighted));
        r.moved[c] = Rounded(_mm512_add_pd(h.plain[c], _mm512_mul_pd(toward, quotient)));
    }
    return r;
}

ZUZUVIZ_WIDE inline __m512d Widened(__m512i v, int half) {
    return _mm512_cvtepi32_pd(half == 0 ? _mm512_castsi512_si256(v) : _mm512_extracti64x4_epi64(v, 1));
}
ZUZUVIZ_WIDE inline __m512i Joined(__m256i low, __m256i high) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

__attribute__((noinline)) ZUZUVIZ_WIDE void ExactBytes(const Looked& l, __m512i (&bytes)[3]) {
    const __m512i scaledTarget = _mm512_mullo_epi32(l.target, _mm512_set1_epi32(1000));
    HalfResult halves[2];
    for (int half = 0; half < 2; ++half) {
        Half h;
        for (int c = 0; c < 3; ++c) {
            h.colour[c] = Widened(l.colour[c], half);
            h.plain[c] = Widened(l.plain[c], half);
        }
        h.weighted = Widened(l.weighted, half);
        h.scaledTarget = Widened(scaledTarget, half);
        h.spread = Widened(l.spread, half);
        h.plainSpread = Widened(l.plainSpread, half);
        h.dark = static_cast<__mmask8>(half == 0 ? l.dark : l.dark >> 8);
        halves[half] = ScaleHalf(h);
    }
    const auto bounded = static_cast<__mmask16>(halves[0].bounded | halves[1].bounded << 8);
    const __m512i top = _mm512_set1_epi32(65535);
    for (int c = 0; c < 3; ++c) {
        __m512i v = _mm512_min_epi32(top, Joined(halves[0].gained[c], halves[1].gained[c]));
        const __m512i moved = Joined(halves[0].moved[c], halves[1].moved[c]);
        v = _mm512_mask_blend_epi32(bounded, v, _mm512_max_epi32(_mm512_setzero_si512(), _mm512_min_epi32(top, moved)));
        bytes[c] = ToByte(_mm512_mask_blend_epi32(l.dark, v, l.target));
    }
}

// ---- blocks and rows ---------------------------------------------------------

// The bytes of a block's red, green and blue.
ZUZUVIZ_WIDE inline void BlockBytes(const Looked& looked, bool quick, __m512i (&bytes)[3]) {
    __mmask16 unsure = 0xFFFF;
    if (quick) QuickBytes(looked, bytes, unsure);
    if (unsure != 0) ExactBytes(looked, bytes);
}

// Whole blocks are read and written with plain loads and stores of exactly
// their bytes: a masked store ahead of the next block's load makes the
// processor wait for the store before it loads.
ZUZUVIZ_WIDE inline __m512i LoadWhole(const std::uint8_t* p, const WideTables& t) {
    if (t.step == 4) return _mm512_loadu_si512(p);
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    return _mm512_inserti32x4(_mm512_castsi256_si512(low), high, 2);
}
ZUZUVIZ_WIDE inline void StoreWhole(std::uint8_t* p, __m512i mapped, const WideTables& t) {
    if (t.step == 4) {
        _mm512_storeu_si512(p, mapped);
        return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(mapped));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(mapped, 2));
}

ZUZUVIZ_WIDE inline void MapPartBlock(std::uint8_t* p, int pixels, const WideTables& t, bool quick) {
    const int count = pixels * t.step;
    const __mmask64 used = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    const __m512i source = _mm512_maskz_loadu_epi8(used, p);
    __m512i bytes[3];
    BlockBytes(LookUp(source, t), quick, bytes);
    _mm512_mask_storeu_epi8(p, used, ToPixels(source, bytes, t));
}

ZUZUVIZ_WIDE void MapRows(const tone::SampleRows<std::uint8_t>& rows, WideTables& tables,
                          const tone::SampleLayout& layout, bool quick) {
    PrepareLayout(layout, tables);
    for (std::int32_t y = 0; y < rows.height; ++y) {
        std::uint8_t* p = reinterpret_cast<std::uint8_t*>(rows.first) + static_cast<std::ptrdiff_t>(y) * rows.stride;
        std::int32_t x = 0;
        // Four blocks at a time: the small tables are read in registers,
        // and the target reads of all four are under way before the
        // arithmetic of the first waits for them.
        constexpr int kRun = 4;
        for (; x + kRun * kLanes <= rows.width; x += kRun * kLanes, p += kRun * kLanes * tables.step) {
            __m512i sources[kRun];
            for (int i = 0; i < kRun; ++i) sources[i] = LoadWhole(p + i * kLanes * tables.step, tables);
            Looked looked[kRun];
            LookUpFour(sources, tables, looked);
            for (int i = 0; i < kRun; ++i) {
                __m512i bytes[3];
                BlockBytes(looked[i], quick, bytes);
                StoreWhole(p + i * kLanes * tables.step, ToPixels(sources[i], bytes, tables), tables);
            }
        }
        for (; x < rows.width; x += kLanes, p += kLanes * tables.step) {
            MapPartBlock(p, std::min<std::int32_t>(kLanes, rows.width - x), tables, quick);
        }
    }
}

}  // namespace

bool MapLuminanceWide(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                      const LuminanceCurves& curves, LuminanceSteps steps) {
    if (!detail::HasWideByteLookup() || layout.IsGrey() || layout.samplesPerPixel < 3 || layout.samplesPerPixel > 4 ||
        curves.strength != 100.0) {
        return false;
    }
    WideTables tables;
    PrepareTables(curves, tables);
    MapRows(rows, tables, layout, steps == LuminanceSteps::kQuickFirst);
    return true;
}

}  // namespace zuzuviz::toolbox_impl

#else

namespace zuzuviz::toolbox_impl {

bool MapLuminanceWide(const tone::SampleRows<std::uint8_t>&, const tone::SampleLayout&, const LuminanceCurves&,
                      LuminanceSteps) {
    return false;
}

}  // namespace zuzuviz::toolbox_impl

#endif
