// Adaptive equalisation's rows for 8-bit colour pixels, 16 at a time with
// AVX-512: every step of the plain loop (equalize_rows.cpp) in the same
// order and precision, the table reads as gathers, so the bytes are the
// plain loop's (both files are built without contraction into fused
// multiply-adds).
#include "toolbox/equalize_rows.h"

#if defined(__x86_64__) || defined(__i386__)

#include "tone/wide_instructions.h"

#include <algorithm>

#include "tone/cpu_features.h"

#define ZUZUVIZ_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace zuzuviz::toolbox_impl {
namespace {

constexpr int kLanes = 16;

struct Layout {
    __m512i toPlanes;    // pixel bytes -> red in bytes 0..15, green 16..31, blue 32..47
    __m512i toPixels;    // the inverse, for the bytes of red, green and blue
    __mmask64 rgbBytes;  // which bytes of 16 pixels are red, green or blue
    int step;
};

bool Takes(const tone::SampleLayout& layout) {
    return detail::HasWideByteLookup() && !layout.IsGrey() && layout.samplesPerPixel >= 3 &&
           layout.samplesPerPixel <= 4;
}

ZUZUVIZ_WIDE Layout Prepare(const tone::SampleLayout& layout) {
    alignas(64) std::uint8_t toPlanes[64] = {};
    alignas(64) std::uint8_t toPixels[64] = {};
    const int offsets[3] = {layout.red, layout.green, layout.blue};
    Layout l;
    l.step = layout.samplesPerPixel;
    l.rgbBytes = 0;
    for (int c = 0; c < 3; ++c) {
        for (int j = 0; j < kLanes; ++j) {
            const int at = j * l.step + offsets[c];
            toPlanes[c * kLanes + j] = static_cast<std::uint8_t>(at);
            toPixels[at] = static_cast<std::uint8_t>(c * kLanes + j);
            l.rgbBytes |= std::uint64_t{1} << at;
        }
    }
    l.toPlanes = _mm512_load_si512(toPlanes);
    l.toPixels = _mm512_load_si512(toPixels);
    return l;
}

ZUZUVIZ_WIDE inline __mmask64 BytesOf(int pixels, int step) {
    const int count = pixels * step;
    return count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// The linear light of 16 pixels' red, green and blue, and their luminance
// and lightness bins, as the plain loop has them.
struct Light {
    __m512 channel[3];
    __m512 luminance;
    __m512i bin;
};

ZUZUVIZ_WIDE inline Light LightOf(__m512i source, const Layout& layout, const EqualizeTables& t) {
    const __m512i planes = _mm512_permutexvar_epi8(layout.toPlanes, source);
    const __m512i in[3] = {_mm512_cvtepu8_epi32(_mm512_castsi512_si128(planes)),
                           _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(planes, 1)),
                           _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(planes, 2))};
    Light light;
    for (int c = 0; c < 3; ++c) light.channel[c] = _mm512_i32gather_ps(in[c], t.linear, 4);
    light.luminance = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_set1_ps(0.2126f), light.channel[0]),
                                                  _mm512_mul_ps(_mm512_set1_ps(0.7152f), light.channel[1])),
                                    _mm512_mul_ps(_mm512_set1_ps(0.0722f), light.channel[2]));
    const __m512 scaled = _mm512_add_ps(_mm512_mul_ps(_mm512_min_ps(light.luminance, _mm512_set1_ps(1.0f)),
                                                      _mm512_set1_ps(float(kEqualizeLinearSteps - 1))),
                                        _mm512_set1_ps(0.5f));
    light.bin =
        _mm512_and_si512(_mm512_i32gather_epi32(_mm512_cvttps_epi32(scaled), t.binOf, 2), _mm512_set1_epi32(0xFFFF));
    return light;
}

ZUZUVIZ_WIDE inline __m512i Encoded(__m512 v, const EqualizeTables& t) {
    v = _mm512_min_ps(_mm512_max_ps(v, _mm512_setzero_ps()), _mm512_set1_ps(1.0f));
    const __m512i index = _mm512_cvttps_epi32(
        _mm512_add_ps(_mm512_mul_ps(v, _mm512_set1_ps(float(kEqualizeLinearSteps - 1))), _mm512_set1_ps(0.5f)));
    return _mm512_and_si512(_mm512_i32gather_epi32(index, t.encoded, 2), _mm512_set1_epi32(0xFFFF));
}

ZUZUVIZ_WIDE void Bins(const std::uint8_t* row, std::int32_t width, const tone::SampleLayout& sampleLayout,
                       const EqualizeTables& t, std::uint16_t* bins) {
    const Layout layout = Prepare(sampleLayout);
    for (std::int32_t x = 0; x < width; x += kLanes) {
        const int pixels = std::min(kLanes, width - x);
        const __m512i source = _mm512_maskz_loadu_epi8(BytesOf(pixels, layout.step), row + x * layout.step);
        const __m256i bin = _mm512_cvtepi32_epi16(LightOf(source, layout, t).bin);
        if (pixels == kLanes) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(bins + x), bin);
        } else {
            alignas(32) std::uint16_t last[kLanes];
            _mm256_store_si256(reinterpret_cast<__m256i*>(last), bin);
            std::copy(last, last + pixels, bins + x);
        }
    }
}

ZUZUVIZ_WIDE __m512i MapBlock(__m512i source, std::int32_t x, const Layout& layout, const EqualizeTables& t,
                              const EqualizeBlend& blend) {
    const Light light = LightOf(source, layout, t);
    const __m512i l = _mm512_add_epi32(_mm512_loadu_si512(blend.left + x), light.bin);
    const __m512i r = _mm512_add_epi32(_mm512_loadu_si512(blend.right + x), light.bin);
    const __m512 a = _mm512_loadu_ps(blend.across + x);
    const __m512 upperLeft = _mm512_i32gather_ps(l, blend.upper, 4);
    const __m512 upperRight = _mm512_i32gather_ps(r, blend.upper, 4);
    const __m512 lowerLeft = _mm512_i32gather_ps(l, blend.lower, 4);
    const __m512 lowerRight = _mm512_i32gather_ps(r, blend.lower, 4);
    const __m512 above = _mm512_add_ps(upperLeft, _mm512_mul_ps(_mm512_sub_ps(upperRight, upperLeft), a));
    const __m512 below = _mm512_add_ps(lowerLeft, _mm512_mul_ps(_mm512_sub_ps(lowerRight, lowerLeft), a));
    const __m512 lightness =
        _mm512_add_ps(above, _mm512_mul_ps(_mm512_sub_ps(below, above), _mm512_set1_ps(blend.down)));
    const __m512i fineIndex = _mm512_cvttps_epi32(
        _mm512_add_ps(_mm512_mul_ps(lightness, _mm512_set1_ps(float(kEqualizeFineSteps))), _mm512_set1_ps(0.5f)));
    const __m512 wanted = _mm512_i32gather_ps(fineIndex, t.luminanceOfFine, 4);

    // Linear light scaled; where a channel would pass the top, mixed with
    // grey of the same luminance; black pixels grey at the wanted level.
    const __mmask16 black = _mm512_cmp_ps_mask(light.luminance, _mm512_setzero_ps(), _CMP_LE_OQ);
    const __m512 ratio = _mm512_div_ps(wanted, _mm512_mask_blend_ps(black, light.luminance, _mm512_set1_ps(1.0f)));
    __m512 c[3];
    for (int k = 0; k < 3; ++k) c[k] = _mm512_mul_ps(light.channel[k], ratio);
    const __m512 high = _mm512_max_ps(_mm512_max_ps(c[0], c[1]), c[2]);
    const __mmask16 over = _mm512_cmp_ps_mask(high, _mm512_set1_ps(1.0f), _CMP_GT_OQ) & ~black;
    if (over != 0) {
        const __m512 mix = _mm512_div_ps(_mm512_sub_ps(high, _mm512_set1_ps(1.0f)), _mm512_sub_ps(high, wanted));
        for (__m512& v : c) v = _mm512_mask_add_ps(v, over, v, _mm512_mul_ps(_mm512_sub_ps(wanted, v), mix));
    }
    const __m512i grey = Encoded(wanted, t);
    __m128i bytes[3];
    for (int k = 0; k < 3; ++k) {
        bytes[k] = _mm512_cvtepi32_epi8(_mm512_mask_blend_epi32(black, Encoded(c[k], t), grey));
    }
    __m512i planes = _mm512_castsi128_si512(bytes[0]);
    planes = _mm512_inserti32x4(planes, bytes[1], 1);
    planes = _mm512_inserti32x4(planes, bytes[2], 2);
    return _mm512_mask_permutexvar_epi8(source, layout.rgbBytes, layout.toPixels, planes);
}

ZUZUVIZ_WIDE void MapRow(std::uint8_t* row, std::int32_t width, const tone::SampleLayout& sampleLayout,
                         const EqualizeTables& t, const EqualizeBlend& blend) {
    const Layout layout = Prepare(sampleLayout);
    std::int32_t x = 0;
    // Whole blocks with plain loads and stores of exactly their bytes (a
    // masked store ahead of the next load holds the load up); the rest
    // masked, its lanes past the row reading offsets of 0.
    if (layout.step == 4) {
        for (; x + kLanes <= width; x += kLanes) {
            std::uint8_t* p = row + x * 4;
            _mm512_storeu_si512(p, MapBlock(_mm512_loadu_si512(p), x, layout, t, blend));
        }
    } else {
        for (; x + kLanes <= width; x += kLanes) {
            std::uint8_t* p = row + x * 3;
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
            const __m512i mapped =
                MapBlock(_mm512_inserti32x4(_mm512_castsi256_si512(low), high, 2), x, layout, t, blend);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(mapped));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(mapped, 2));
        }
    }
    if (x < width) {
        // The offsets and shares of the last block, in arrays of 16.
        alignas(64) std::int32_t left[kLanes] = {}, right[kLanes] = {};
        alignas(64) float across[kLanes] = {};
        const int pixels = width - x;
        for (int i = 0; i < pixels; ++i) {
            left[i] = blend.left[x + i];
            right[i] = blend.right[x + i];
            across[i] = blend.across[x + i];
        }
        const EqualizeBlend tail{blend.upper, blend.lower, blend.down, left, right, across};
        const __mmask64 used = BytesOf(pixels, layout.step);
        std::uint8_t* p = row + x * layout.step;
        _mm512_mask_storeu_epi8(p, used, MapBlock(_mm512_maskz_loadu_epi8(used, p), 0, layout, t, tail));
    }
}

}  // namespace

bool EqualizeBinsWide(const std::uint8_t* row, std::int32_t width, const tone::SampleLayout& layout,
                      const EqualizeTables& tables, std::uint16_t* bins) {
    if (!Takes(layout)) return false;
    Bins(row, width, layout, tables, bins);
    return true;
}

bool EqualizeMapRowWide(std::uint8_t* row, std::int32_t width, const tone::SampleLayout& layout,
                        const EqualizeTables& tables, const EqualizeBlend& blend) {
    if (!Takes(layout)) return false;
    MapRow(row, width, layout, tables, blend);
    return true;
}

}  // namespace zuzuviz::toolbox_impl

#else

namespace zuzuviz::toolbox_impl {

bool EqualizeBinsWide(const std::uint8_t*, std::int32_t, const tone::SampleLayout&, const EqualizeTables&,
                      std::uint16_t*) {
    return false;
}
bool EqualizeMapRowWide(std::uint8_t*, std::int32_t, const tone::SampleLayout&, const EqualizeTables&,
                        const EqualizeBlend&) {
    return false;
}

}  // namespace zuzuviz::toolbox_impl

#endif
