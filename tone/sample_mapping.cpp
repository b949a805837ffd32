// The fast mapping forms of the sample passes.
#include <cstring>

#include "tone/byte_lookup.h"
#include "tone/sample_pass_forms.h"

namespace zuzuviz::tone::forms {
namespace {

constexpr std::size_t kPairEntries = 65536;

// One table per byte offset of a pixel: the curve of the channel there, or
// the curves of channels sharing the offset composed in the order the
// reference applies them (red, green, blue); null where nothing changes.
struct OffsetTables {
    int step = 1;
    const std::uint8_t* table[4] = {nullptr, nullptr, nullptr, nullptr};
    std::uint8_t composed[4][256];
};

void BuildOffsetTables(const SampleLayout& layout, const std::uint8_t* const curves[3], OffsetTables& out) {
    out.step = layout.samplesPerPixel;
    const auto rewrite = [&out](int offset, const std::uint8_t* curve) {
        const std::uint8_t* earlier = out.table[offset];
        if (earlier == nullptr) {
            out.table[offset] = curve;
            return;
        }
        std::uint8_t result[256];
        for (int v = 0; v < 256; ++v) result[v] = curve[earlier[v]];
        std::memcpy(out.composed[offset], result, sizeof result);
        out.table[offset] = out.composed[offset];
    };
    rewrite(layout.red, curves[0]);
    if (!layout.IsGrey()) {
        rewrite(layout.green, curves[1]);
        rewrite(layout.blue, curves[2]);
    }
    // Offsets whose tables read alike share one (the combined stretch's
    // three curves), so that the wide form looks up once for all of them.
    for (int k = 1; k < out.step; ++k) {
        for (int j = 0; j < k && out.table[k] != nullptr; ++j) {
            if (out.table[j] != nullptr && out.table[j] != out.table[k] &&
                std::memcmp(out.table[j], out.table[k], 256) == 0) {
                out.table[k] = out.table[j];
            }
        }
    }
}

// Rewrites bytes [from, to) of a row that starts on a pixel, one at a time.
void MapBytesByOffset(std::uint8_t* row, std::size_t from, std::size_t to, const OffsetTables& t) {
    const std::size_t step = static_cast<std::size_t>(t.step);
    for (std::size_t i = from; i < to; ++i) {
        const std::uint8_t* table = t.table[i % step];
        if (table != nullptr) row[i] = table[row[i]];
    }
}

void MapRowByOffset(std::uint8_t* p, std::int32_t width, const OffsetTables& t) {
    int offsets[4];
    const std::uint8_t* tables[4];
    int used = 0;
    for (int k = 0; k < t.step; ++k) {
        if (t.table[k] == nullptr) continue;
        offsets[used] = k;
        tables[used++] = t.table[k];
    }
    for (std::int32_t x = 0; x < width; ++x, p += t.step) {
        for (int u = 0; u < used; ++u) p[offsets[u]] = tables[u][p[offsets[u]]];
    }
}

// Neighbouring bytes 2q and 2q + 1 of a period of 2 x Pairs bytes go
// through pair table q; what is left of the row after the last whole
// period goes byte by byte.
template <int Pairs>
void MapRowInPairs(std::uint8_t* row, std::size_t bytes, const std::uint16_t* pairTables, const OffsetTables& t) {
    constexpr std::size_t period = 2 * Pairs;
    std::size_t i = 0;
    for (; i + period <= bytes; i += period) {
        std::uint16_t words[Pairs];
        std::memcpy(words, row + i, sizeof words);
        for (int q = 0; q < Pairs; ++q) words[q] = pairTables[q * kPairEntries + words[q]];
        std::memcpy(row + i, words, sizeof words);
    }
    MapBytesByOffset(row, i, bytes, t);
}

// The pair tables for these offset tables, built unless the scratch already
// holds them.
const std::uint16_t* PairTablesFor(const OffsetTables& t, int pairs, PassScratch::Tables& tables) {
    std::uint8_t source[4][256];
    for (int k = 0; k < 4; ++k) {
        for (int v = 0; v < 256; ++v) {
            source[k][v] = k < t.step && t.table[k] != nullptr ? t.table[k][v] : std::uint8_t(v);
        }
    }
    if (!tables.pairCurves) tables.pairCurves.reset(new std::uint16_t[3 * kPairEntries]);
    std::uint16_t* out = tables.pairCurves.get();
    if (tables.pairCurveStep == t.step && std::memcmp(tables.pairCurveSource, source, sizeof source) == 0) {
        return out;
    }
    for (int q = 0; q < pairs; ++q) {
        const std::uint8_t* low = source[(2 * q) % t.step];
        const std::uint8_t* high = source[(2 * q + 1) % t.step];
        std::uint16_t* table = out + q * kPairEntries;
        for (int h = 0; h < 256; ++h) {
            const std::uint16_t upper = static_cast<std::uint16_t>(high[h] << 8);
            for (int l = 0; l < 256; ++l) table[(h << 8) | l] = static_cast<std::uint16_t>(upper | low[l]);
        }
    }
    std::memcpy(tables.pairCurveSource, source, sizeof source);
    tables.pairCurveStep = t.step;
    return out;
}

}  // namespace

void MapSamplesByOffset(const SampleRows<std::uint8_t>& rows, const SampleLayout& layout,
                        const std::uint8_t* const curves[3]) {
    OffsetTables tables;
    BuildOffsetTables(layout, curves, tables);
    for (std::int32_t y = 0; y < rows.height; ++y) MapRowByOffset(RowAt(rows, y), rows.width, tables);
}

void MapSamplesInPairs(const SampleRows<std::uint8_t>& rows, const SampleLayout& layout,
                       const std::uint8_t* const curves[3], PassScratch::Tables& tables) {
    OffsetTables offsets;
    BuildOffsetTables(layout, curves, offsets);
    // Pairs a period: an odd step needs as many pairs as bytes a pixel to
    // come back to a pixel's start, an even one half as many.
    const int pairs = offsets.step % 2 == 1 ? offsets.step : offsets.step / 2;
    const std::uint16_t* pairTables = PairTablesFor(offsets, pairs, tables);
    const std::size_t bytes = static_cast<std::size_t>(rows.width) * static_cast<std::size_t>(offsets.step);
    for (std::int32_t y = 0; y < rows.height; ++y) {
        std::uint8_t* row = RowAt(rows, y);
        switch (pairs) {
            case 1:
                MapRowInPairs<1>(row, bytes, pairTables, offsets);
                break;
            case 2:
                MapRowInPairs<2>(row, bytes, pairTables, offsets);
                break;
            default:
                MapRowInPairs<3>(row, bytes, pairTables, offsets);
                break;
        }
    }
}

void MapSamplesWide(const SampleRows<std::uint8_t>& rows, const SampleLayout& layout,
                    const std::uint8_t* const curves[3]) {
    OffsetTables offsets;
    BuildOffsetTables(layout, curves, offsets);
    detail::PixelByteTables tables;
    tables.step = offsets.step;
    for (int k = 0; k < offsets.step; ++k) tables.table[k] = offsets.table[k];
    const std::size_t width = static_cast<std::size_t>(rows.width);
    for (std::int32_t y = 0; y < rows.height; ++y) detail::MapBytesWide(RowAt(rows, y), width, tables);
}

}  // namespace zuzuviz::tone::forms
