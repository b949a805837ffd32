#include "tone/byte_lookup.h"

#if defined(__x86_64__) || defined(__i386__)

#include "tone/wide_instructions.h"

// Only these functions use the AVX-512 instructions; the rest of the library
// keeps the baseline, and callers come here after HasWideByteLookup().
#define ZUZUVIZ_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace zuzuviz::detail {
namespace {

constexpr int kMaxGroups = 4;

// The bytes of the v-th 64-byte vector of a run that starts on a pixel,
// which lie at byte offset k of their pixel.  With 3-byte pixels the
// pattern repeats every three vectors: 64 = 1 (mod 3), so vector v starts
// at offset v of a pixel.
std::uint64_t OffsetMask(int step, int k, int v) {
    switch (step) {
        case 1:
            return ~std::uint64_t{0};
        case 2:
            return std::uint64_t{0x5555555555555555} << k;
        case 4:
            return std::uint64_t{0x1111111111111111} << k;
        default:
            return std::uint64_t{0x9249249249249249} << ((k - v + 3) % 3);
    }
}

// A table in four registers: the permutes index 128 entries by the low
// seven bits of each byte; the top bit chooses the half.
struct WideTable {
    __m512i quarter[4];
};

ZUZUVIZ_WIDE inline __m512i Lookup(const WideTable& table, __m512i bytes, __mmask64 upperHalf) {
    const __m512i lower = _mm512_permutex2var_epi8(table.quarter[0], bytes, table.quarter[1]);
    const __m512i upper = _mm512_permutex2var_epi8(table.quarter[2], bytes, table.quarter[3]);
    return _mm512_mask_blend_epi8(upperHalf, lower, upper);
}

template <int Groups>
ZUZUVIZ_WIDE inline __m512i MapVector(__m512i bytes, const WideTable (&tables)[Groups],
                                      const std::uint64_t (&masks)[Groups]) {
    const __mmask64 upperHalf = _mm512_movepi8_mask(bytes);
    __m512i mapped = bytes;
    for (int g = 0; g < Groups; ++g) {
        mapped = _mm512_mask_mov_epi8(mapped, masks[g], Lookup(tables[g], bytes, upperHalf));
    }
    return mapped;
}

template <int Groups>
ZUZUVIZ_WIDE void MapRun(std::uint8_t* p, std::size_t bytes, const std::uint8_t* const (&source)[kMaxGroups],
                         const std::uint64_t (&groupMasks)[3][kMaxGroups], int period) {
    WideTable tables[Groups];
    std::uint64_t masks[3][Groups];
    for (int g = 0; g < Groups; ++g) {
        for (int q = 0; q < 4; ++q) tables[g].quarter[q] = _mm512_loadu_si512(source[g] + 64 * q);
        for (int v = 0; v < 3; ++v) masks[v][g] = groupMasks[v][g];
    }
    std::size_t i = 0;
    if (period == 3) {
        for (; i + 192 <= bytes; i += 192) {
            const __m512i a = _mm512_loadu_si512(p + i);
            const __m512i b = _mm512_loadu_si512(p + i + 64);
            const __m512i c = _mm512_loadu_si512(p + i + 128);
            _mm512_storeu_si512(p + i, MapVector(a, tables, masks[0]));
            _mm512_storeu_si512(p + i + 64, MapVector(b, tables, masks[1]));
            _mm512_storeu_si512(p + i + 128, MapVector(c, tables, masks[2]));
        }
    } else {
        for (; i + 128 <= bytes; i += 128) {
            const __m512i a = _mm512_loadu_si512(p + i);
            const __m512i b = _mm512_loadu_si512(p + i + 64);
            _mm512_storeu_si512(p + i, MapVector(a, tables, masks[0]));
            _mm512_storeu_si512(p + i + 64, MapVector(b, tables, masks[0]));
        }
    }
    // What is left starts on a period boundary: at most two whole vectors,
    // then a part vector through masked loads and stores.
    for (int v = 0; i < bytes; i += 64, v = v + 1 == period ? 0 : v + 1) {
        const std::size_t left = bytes - i;
        const __mmask64 live = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        const __m512i x = _mm512_maskz_loadu_epi8(live, p + i);
        _mm512_mask_storeu_epi8(p + i, live, MapVector(x, tables, masks[v]));
    }
}

}  // namespace

void MapBytesWide(std::uint8_t* first, std::size_t pixels, const PixelByteTables& tables) {
    // Offsets that share a table are looked up together.
    const std::uint8_t* source[kMaxGroups] = {};
    std::uint64_t masks[3][kMaxGroups] = {};
    int groups = 0;
    for (int k = 0; k < tables.step; ++k) {
        if (tables.table[k] == nullptr) continue;
        int g = 0;
        while (g < groups && source[g] != tables.table[k]) ++g;
        if (g == groups) source[groups++] = tables.table[k];
        for (int v = 0; v < 3; ++v) masks[v][g] |= OffsetMask(tables.step, k, v);
    }
    const int period = tables.step == 3 ? 3 : 1;
    const std::size_t bytes = pixels * static_cast<std::size_t>(tables.step);
    switch (groups) {
        case 1:
            MapRun<1>(first, bytes, source, masks, period);
            break;
        case 2:
            MapRun<2>(first, bytes, source, masks, period);
            break;
        case 3:
            MapRun<3>(first, bytes, source, masks, period);
            break;
        case 4:
            MapRun<4>(first, bytes, source, masks, period);
            break;
        default:
            break;
    }
}

}  // namespace zuzuviz::detail

#else

#include <cstdlib>

namespace zuzuviz::detail {

// Never reached: HasWideByteLookup() is false off x86.
void MapBytesWide(std::uint8_t*, std::size_t, const PixelByteTables&) { std::abort(); }

}  // namespace zuzuviz::detail

#endif
