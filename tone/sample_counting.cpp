// The fast counting forms of the sample passes.
#include <cstring>
#include <limits>

#include "tone/sample_pass_forms.h"

namespace zuzuviz::tone::forms {
namespace {

constexpr std::uint64_t kCounterLimit = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kPairEntries = 65536;

// 1 for a pixel that counts, else 0, so that the loops add it instead of
// branching on it.
struct PixelWeight {
    const std::uint8_t* maskRow = nullptr;  // null: no mask
    int alpha = -1;                         // -1: alpha not looked at

    PixelWeight(const CountFilter& filter, const SampleLayout& layout, std::int32_t y)
        : maskRow(MaskRowAt(filter, y)), alpha(filter.skipTransparent && layout.alpha >= 0 ? layout.alpha : -1) {}

    template <typename Sample>
    unsigned operator()(const Sample* pixel, std::int32_t x) const {
        unsigned weight = maskRow == nullptr ? 1u : unsigned(maskRow[x] != 0);
        if (alpha >= 0) weight &= unsigned(pixel[alpha] != 0);
        return weight;
    }
};

// The samples eight runs of pixels ahead, fetched with the hint that they
// are read once.  Streamed in by the hardware alone they push the counters
// out of the first-level cache, and counting runs about a sixth slower (a
// photo keeps a few kilobytes of 8-bit pair counters and tens of kilobytes
// of 16-bit counters in use).  A run of kPixels pixels spans `step` cache
// lines, one fetch each.
template <typename Sample>
struct PrefetchRun {
    static constexpr std::int32_t kPixels = 64 / sizeof(Sample);
    static constexpr std::ptrdiff_t kRunsAhead = 8;

    static void Ahead(const Sample* pixel, std::ptrdiff_t step) {
        const Sample* ahead = pixel + kRunsAhead * kPixels * step;
        for (std::ptrdiff_t line = 0; line < step; ++line) __builtin_prefetch(ahead + line * kPixels, 0, 0);
    }
};

// Two private sub-histograms per channel, so that runs of one value do not
// wait on one counter.  A grey layout uses channel 0 alone.
using Lanes = std::uint32_t[2][3][256];

void FlushLanes(Lanes& lanes, bool grey, Histogram8& counts) {
    for (int c = 0; c < 3; ++c) {
        const int from = grey ? 0 : c;
        for (int v = 0; v < 256; ++v) counts[c][v] += std::uint64_t{lanes[0][from][v]} + lanes[1][from][v];
    }
    std::memset(lanes, 0, sizeof(Lanes));
}

template <bool Grey, bool Filtered>
std::uint64_t CountRowInLanes(const std::uint8_t* p, std::int32_t width, const SampleLayout& layout,
                              const PixelWeight& weight, Lanes& lanes) {
    const std::ptrdiff_t step = layout.samplesPerPixel;
    const int r = layout.red, g = layout.green, b = layout.blue;
    std::uint64_t counted = 0;
    std::int32_t x = 0;
    for (; x + 2 <= width; x += 2, p += 2 * step) {
        const unsigned w0 = Filtered ? weight(p, x) : 1u;
        const unsigned w1 = Filtered ? weight(p + step, x + 1) : 1u;
        lanes[0][0][p[r]] += w0;
        lanes[1][0][p[step + r]] += w1;
        if (!Grey) {
            lanes[0][1][p[g]] += w0;
            lanes[0][2][p[b]] += w0;
            lanes[1][1][p[step + g]] += w1;
            lanes[1][2][p[step + b]] += w1;
        }
        counted += w0 + w1;
    }
    if (x < width) {
        const unsigned w = Filtered ? weight(p, x) : 1u;
        lanes[0][0][p[r]] += w;
        if (!Grey) {
            lanes[0][1][p[g]] += w;
            lanes[0][2][p[b]] += w;
        }
        counted += w;
    }
    return counted;
}

// The two channels whose bytes index the pair table, low byte first, and
// the one counted on its own.  Channels at neighbouring offsets make the
// index one 16-bit load.
struct PairChoice {
    int low;
    int high;
    int single;
};

PairChoice ChoosePair(const SampleLayout& layout) {
    const int offset[3] = {layout.red, layout.green, layout.blue};
    for (int low = 0; low < 3; ++low) {
        for (int high = 0; high < 3; ++high) {
            if (high != low && offset[high] == offset[low] + 1) return {low, high, 3 - low - high};
        }
    }
    return {0, 1, 2};
}

// Row sums into the high byte's histogram, column sums into the low byte's,
// and the table back to zero.
void FlushPairs(std::uint32_t* pairs, std::uint64_t* lowCounts, std::uint64_t* highCounts) {
    std::uint64_t columns[256] = {};
    for (int high = 0; high < 256; ++high) {
        const std::uint32_t* row = pairs + 256 * high;
        std::uint64_t sum = 0;
        for (int low = 0; low < 256; ++low) {
            sum += row[low];
            columns[low] += row[low];
        }
        highCounts[high] += sum;
    }
    for (int low = 0; low < 256; ++low) lowCounts[low] += columns[low];
    std::memset(pairs, 0, kPairEntries * sizeof *pairs);
}

std::uint32_t* PairCounts(PassScratch::Tables& tables) {
    if (!tables.pairCounts) tables.pairCounts.reset(new std::uint32_t[kPairEntries]());
    return tables.pairCounts.get();
}

// Grey pixels two at a time: the samples of neighbouring pixels make the index.
std::uint64_t CountGreyInPairs(const SampleRows<const std::uint8_t>& rows, const SampleLayout& layout,
                               Histogram8& counts, std::uint32_t* pairs) {
    const std::ptrdiff_t step = layout.samplesPerPixel;
    const int o = layout.red;
    std::uint32_t odd[256] = {};
    std::uint64_t grey[256] = {};
    std::uint64_t sinceFlush = 0;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        if (sinceFlush + static_cast<std::uint64_t>(rows.width) > kCounterLimit) {
            FlushPairs(pairs, grey, grey);
            sinceFlush = 0;
        }
        const std::uint8_t* p = RowAt(rows, y);
        std::int32_t x = 0;
        if (step == 1) {
            for (; x + 4 <= rows.width; x += 4, p += 4) {
                std::uint16_t first, second;
                std::memcpy(&first, p, 2);
                std::memcpy(&second, p + 2, 2);
                ++pairs[first];
                ++pairs[second];
            }
        }
        for (; x + 2 <= rows.width; x += 2, p += 2 * step) ++pairs[p[o] | (p[step + o] << 8)];
        if (x < rows.width) ++odd[p[o]];
        sinceFlush += static_cast<std::uint64_t>(rows.width);
    }
    FlushPairs(pairs, grey, grey);
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) counts[c][v] += grey[v] + odd[v];
    }
    return static_cast<std::uint64_t>(rows.width) * static_cast<std::uint64_t>(rows.height);
}

template <bool Filtered, bool Neighbours>
std::uint64_t CountColourInPairs(const SampleRows<const std::uint8_t>& rows, const SampleLayout& layout,
                                 const CountFilter& filter, Histogram8& counts, std::uint32_t* pairs, PairChoice pair) {
    const std::ptrdiff_t step = layout.samplesPerPixel;
    const int offset[3] = {layout.red, layout.green, layout.blue};
    const int low = offset[pair.low], high = offset[pair.high], single = offset[pair.single];
    std::uint32_t singles[2][256] = {};
    std::uint64_t counted = 0;
    std::uint64_t sinceFlush = 0;
    const auto index = [&](const std::uint8_t* pixel) -> unsigned {
        if (Neighbours) {
            std::uint16_t both;
            std::memcpy(&both, pixel + low, 2);
            return both;  // every target is little-endian: low byte first
        }
        return pixel[low] | (pixel[high] << 8);
    };
    const auto flush = [&] {
        FlushPairs(pairs, counts[pair.low], counts[pair.high]);
        for (int v = 0; v < 256; ++v) counts[pair.single][v] += std::uint64_t{singles[0][v]} + singles[1][v];
        std::memset(singles, 0, sizeof singles);
    };
    for (std::int32_t y = 0; y < rows.height; ++y) {
        if (sinceFlush + static_cast<std::uint64_t>(rows.width) > kCounterLimit) {
            flush();
            sinceFlush = 0;
        }
        const PixelWeight weight(filter, layout, y);
        const std::uint8_t* p = RowAt(rows, y);
        std::int32_t x = 0;
        for (; x + 2 <= rows.width; x += 2, p += 2 * step) {
            if (x % PrefetchRun<std::uint8_t>::kPixels == 0) PrefetchRun<std::uint8_t>::Ahead(p, step);
            const unsigned w0 = Filtered ? weight(p, x) : 1u;
            const unsigned w1 = Filtered ? weight(p + step, x + 1) : 1u;
            pairs[index(p)] += w0;
            singles[0][p[single]] += w0;
            pairs[index(p + step)] += w1;
            singles[1][p[step + single]] += w1;
            counted += w0 + w1;
        }
        if (x < rows.width) {
            const unsigned w = Filtered ? weight(p, x) : 1u;
            pairs[index(p)] += w;
            singles[0][p[single]] += w;
            counted += w;
        }
        sinceFlush += static_cast<std::uint64_t>(rows.width);
    }
    flush();
    return counted;
}

// Adds `weight` (0 or 1) to a byte counter; one in 256 additions to a
// level carries, rarely enough that the branch costs next to nothing.  A
// plain increment compiles to one read-modify-write instruction, which the
// processor forwards faster than a load, add and store when a level comes
// back before its last count has landed.
template <bool Weighed>
inline void AddToByteCounter(std::uint8_t* bytes, std::uint32_t* carries, std::size_t at, unsigned weight) {
    if (!Weighed) {
        if (__builtin_expect(++bytes[at] == 0, 0)) ++carries[at];
        return;
    }
    const unsigned sum = bytes[at] + weight;
    bytes[at] = static_cast<std::uint8_t>(sum);
    if (sum > 0xff) ++carries[at];
}

// One row of 16-bit samples into the byte counters: red's at 0, green's
// and blue's 65,536 and 131,072 on (a grey layout uses red's alone).
template <bool Grey, bool Filtered, int Step>
std::uint64_t CountRowInBytes(const std::uint16_t* p, std::int32_t width, const SampleLayout& layout,
                              const PixelWeight& weight, std::uint8_t* bytes, std::uint32_t* carries) {
    // A step known when compiling (the three-sample layouts) folds the
    // channels' offsets into the loads.
    const std::ptrdiff_t step = Step != 0 ? Step : layout.samplesPerPixel;
    const int r = layout.red, g = layout.green, b = layout.blue;
    constexpr std::int32_t kRun = PrefetchRun<std::uint16_t>::kPixels;
    std::uint64_t counted = 0;
    for (std::int32_t x = 0; x < width;) {
        PrefetchRun<std::uint16_t>::Ahead(p, step);
        for (const std::int32_t end = width - x > kRun ? x + kRun : width; x < end; ++x, p += step) {
            // Every sample of the pixel is read before a counter is
            // written: the counters are bytes, which may alias the samples
            // as far as the compiler knows.
            const std::size_t red = p[r];
            const std::size_t green = kPairEntries + p[g];
            const std::size_t blue = 2 * kPairEntries + p[b];
            const unsigned w = Filtered ? weight(p, x) : 1u;
            AddToByteCounter<Filtered>(bytes, carries, red, w);
            if (!Grey) {
                AddToByteCounter<Filtered>(bytes, carries, green, w);
                AddToByteCounter<Filtered>(bytes, carries, blue, w);
            }
            counted += w;
        }
    }
    return counted;
}

}  // namespace

std::uint64_t CountSamplesInLanes(const SampleRows<const std::uint8_t>& rows, const SampleLayout& layout,
                                  const CountFilter& filter, Histogram8& counts) {
    Lanes lanes = {};
    const bool grey = layout.IsGrey();
    const bool filtered = !filter.CountsEveryPixel();
    std::uint64_t counted = 0;
    std::uint64_t sinceFlush = 0;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        if (sinceFlush + static_cast<std::uint64_t>(rows.width) > kCounterLimit) {
            FlushLanes(lanes, grey, counts);
            sinceFlush = 0;
        }
        const PixelWeight weight(filter, layout, y);
        const std::uint8_t* p = RowAt(rows, y);
        if (grey) {
            counted += filtered ? CountRowInLanes<true, true>(p, rows.width, layout, weight, lanes)
                                : CountRowInLanes<true, false>(p, rows.width, layout, weight, lanes);
        } else {
            counted += filtered ? CountRowInLanes<false, true>(p, rows.width, layout, weight, lanes)
                                : CountRowInLanes<false, false>(p, rows.width, layout, weight, lanes);
        }
        sinceFlush += static_cast<std::uint64_t>(rows.width);
    }
    FlushLanes(lanes, grey, counts);
    return counted;
}

std::uint64_t CountSamplesInPairs(const SampleRows<const std::uint8_t>& rows, const SampleLayout& layout,
                                  const CountFilter& filter, Histogram8& counts, PassScratch::Tables& tables) {
    const bool filtered = !filter.CountsEveryPixel();
    if (layout.IsGrey()) {
        // A filter can drop either pixel of a pair: weighed one at a time.
        if (filtered) return CountSamplesInLanes(rows, layout, filter, counts);
        return CountGreyInPairs(rows, layout, counts, PairCounts(tables));
    }
    const PairChoice pair = ChoosePair(layout);
    const int offset[3] = {layout.red, layout.green, layout.blue};
    const bool neighbours = offset[pair.high] == offset[pair.low] + 1;
    std::uint32_t* pairs = PairCounts(tables);
    if (neighbours) {
        return filtered ? CountColourInPairs<true, true>(rows, layout, filter, counts, pairs, pair)
                        : CountColourInPairs<false, true>(rows, layout, filter, counts, pairs, pair);
    }
    return filtered ? CountColourInPairs<true, false>(rows, layout, filter, counts, pairs, pair)
                    : CountColourInPairs<false, false>(rows, layout, filter, counts, pairs, pair);
}

std::uint64_t CountSamplesInByteCounters(const SampleRows<const std::uint16_t>& rows, const SampleLayout& layout,
                                         const CountFilter& filter, const Histogram16& counts,
                                         PassScratch::Tables& tables) {
    if (!tables.byteCounts) tables.byteCounts.reset(new std::uint8_t[3 * kPairEntries]());
    if (!tables.carryCounts) tables.carryCounts.reset(new std::uint32_t[3 * kPairEntries]());
    std::uint8_t* const bytes = tables.byteCounts.get();
    std::uint32_t* const carries = tables.carryCounts.get();
    const bool grey = layout.IsGrey();
    const auto flush = [&] {
        for (int c = 0; c < 3; ++c) {
            const std::size_t from = grey ? 0 : static_cast<std::size_t>(c) * kPairEntries;
            std::uint64_t* to = counts.channel[c];
            for (std::size_t v = 0; v < kPairEntries; ++v) {
                to[v] += (std::uint64_t{carries[from + v]} << 8) + bytes[from + v];
            }
        }
        std::memset(bytes, 0, 3 * kPairEntries * sizeof *bytes);
        std::memset(carries, 0, 3 * kPairEntries * sizeof *carries);
    };
    const std::uint64_t width = static_cast<std::uint64_t>(rows.width);
    std::uint64_t counted = 0;
    std::uint64_t sinceFlush = 0;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        if (sinceFlush + width > kCounterLimit) {
            flush();
            sinceFlush = 0;
        }
        const PixelWeight weight(filter, layout, y);
        const std::uint16_t* p = RowAt(rows, y);
        if (filter.CountsEveryPixel()) {
            if (grey) {
                counted += CountRowInBytes<true, false, 0>(p, rows.width, layout, weight, bytes, carries);
            } else if (layout.samplesPerPixel == 3) {
                counted += CountRowInBytes<false, false, 3>(p, rows.width, layout, weight, bytes, carries);
            } else {
                counted += CountRowInBytes<false, false, 0>(p, rows.width, layout, weight, bytes, carries);
            }
        } else {
            counted += grey ? CountRowInBytes<true, true, 0>(p, rows.width, layout, weight, bytes, carries)
                            : CountRowInBytes<false, true, 0>(p, rows.width, layout, weight, bytes, carries);
        }
        sinceFlush += width;
    }
    flush();
    return counted;
}

}  // namespace zuzuviz::tone::forms
