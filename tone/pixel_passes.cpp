#include "tone/pixel_passes.h"

#include <cstddef>
#include <cstring>

#include "tone/byte_lookup.h"
#include "tone/cpu_features.h"

namespace zuzuviz::detail {
namespace {

inline std::int32_t AddWrapping(std::int32_t counter, std::uint32_t amount) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + amount);
}

}  // namespace

HistogramCounter::HistogramCounter(PixelLayout layout) : layout_(layout) { std::memset(lanes_, 0, sizeof lanes_); }

void HistogramCounter::CountRow(const std::uint8_t* first, std::int32_t width) {
    const std::uint8_t* p = first;
    std::int32_t x = 0;
    // Two pixels at a time, each into its own lane: two lanes keep runs of
    // one value from waiting on one counter, and stay within the first
    // level of cache where more would not.
    if (layout_.IsPackedBgr()) {
        for (; x + 2 <= width; x += 2, p += 6) {
            ++lanes_[0][0][p[2]];
            ++lanes_[0][1][p[1]];
            ++lanes_[0][2][p[0]];
            ++lanes_[1][0][p[5]];
            ++lanes_[1][1][p[4]];
            ++lanes_[1][2][p[3]];
        }
    }
    const std::ptrdiff_t step = layout_.step;
    for (; x + 2 <= width; x += 2, p += 2 * step) {
        ++lanes_[0][0][p[layout_.red]];
        ++lanes_[0][1][p[layout_.green]];
        ++lanes_[0][2][p[layout_.blue]];
        ++lanes_[1][0][p[step + layout_.red]];
        ++lanes_[1][1][p[step + layout_.green]];
        ++lanes_[1][2][p[step + layout_.blue]];
    }
    if (x < width) {
        ++lanes_[0][0][p[layout_.red]];
        ++lanes_[0][1][p[layout_.green]];
        ++lanes_[0][2][p[layout_.blue]];
    }
}

void HistogramCounter::AddTo(std::int32_t counts[256][4]) const {
    for (int level = 0; level < 256; ++level) {
        std::uint32_t combined = 0;
        for (int channel = 0; channel < 3; ++channel) {
            std::uint32_t sum = 0;
            for (int lane = 0; lane < kLanes; ++lane) sum += lanes_[lane][channel][level];
            counts[level][channel] = AddWrapping(counts[level][channel], sum);
            combined += sum;
        }
        counts[level][3] = AddWrapping(counts[level][3], combined);
    }
}

void CountRowReference(const std::uint8_t* first, std::int32_t width, PixelLayout layout, std::int32_t counts[256][4]) {
    const std::uint8_t* p = first;
    for (std::int32_t x = 0; x < width; ++x, p += layout.step) {
        counts[p[layout.red]][0] = AddWrapping(counts[p[layout.red]][0], 1);
        counts[p[layout.red]][3] = AddWrapping(counts[p[layout.red]][3], 1);
        counts[p[layout.green]][1] = AddWrapping(counts[p[layout.green]][1], 1);
        counts[p[layout.green]][3] = AddWrapping(counts[p[layout.green]][3], 1);
        counts[p[layout.blue]][2] = AddWrapping(counts[p[layout.blue]][2], 1);
        counts[p[layout.blue]][3] = AddWrapping(counts[p[layout.blue]][3], 1);
    }
}

ChannelCurves::ChannelCurves(const std::uint8_t table[256][3]) {
    for (int level = 0; level < 256; ++level) {
        red[level] = table[level][0];
        green[level] = table[level][1];
        blue[level] = table[level][2];
    }
    shared = std::memcmp(red, green, sizeof red) == 0 && std::memcmp(red, blue, sizeof red) == 0;
}

namespace {

// Loads and stores whole words, so that no table read has to wait for a
// byte store that might alias it.
inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline void Store64(std::uint8_t* p, std::uint64_t word) { std::memcpy(p, &word, sizeof word); }

inline void Store32(std::uint8_t* p, std::uint32_t word) { std::memcpy(p, &word, sizeof word); }

// Byte k of a word (every target is little-endian), looked up in `curve` and
// put back at k.
inline std::uint64_t Mapped(std::uint64_t word, int k, const std::uint8_t* curve) {
    return std::uint64_t{curve[(word >> (8 * k)) & 0xFF]} << (8 * k);
}

}  // namespace

void MapRow(std::uint8_t* first, std::int32_t width, PixelLayout layout, const ChannelCurves& curves) {
    if (HasWideByteLookup() && MapRowWide(first, width, layout, curves)) return;
    MapRowPortable(first, width, layout, curves);
}

bool MapRowWide(std::uint8_t* first, std::int32_t width, PixelLayout layout, const ChannelCurves& curves) {
    const int step = layout.step;
    const bool inPixel = step >= 1 && step <= 4 && layout.red >= 0 && layout.red < step && layout.green >= 0 &&
                         layout.green < step && layout.blue >= 0 && layout.blue < step;
    if (!inPixel || layout.red == layout.green || layout.green == layout.blue || layout.red == layout.blue) {
        return false;
    }
    if (width <= 0) return true;
    PixelByteTables tables;
    tables.step = step;
    tables.table[layout.red] = curves.red;
    tables.table[layout.green] = curves.shared ? curves.red : curves.green;
    tables.table[layout.blue] = curves.shared ? curves.red : curves.blue;
    MapBytesWide(first, static_cast<std::size_t>(width), tables);
    return true;
}

void MapRowPortable(std::uint8_t* first, std::int32_t width, PixelLayout layout, const ChannelCurves& curves) {
    std::uint8_t* p = first;
    std::int32_t x = 0;
    if (layout.IsPackedBgr()) {
        // Four pixels in twelve bytes: blue, green, red, blue, ...
        const std::uint8_t* b = curves.blue;
        const std::uint8_t* g = curves.green;
        const std::uint8_t* r = curves.red;
        for (; x + 4 <= width; x += 4, p += 12) {
            const std::uint64_t low = Load64(p);
            const std::uint32_t high = Load32(p + 8);
            Store64(p, Mapped(low, 0, b) | Mapped(low, 1, g) | Mapped(low, 2, r) | Mapped(low, 3, b) |
                           Mapped(low, 4, g) | Mapped(low, 5, r) | Mapped(low, 6, b) | Mapped(low, 7, g));
            Store32(p + 8, static_cast<std::uint32_t>(Mapped(high, 0, r) | Mapped(high, 1, b) | Mapped(high, 2, g) |
                                                      Mapped(high, 3, r)));
        }
    }
    // Red, green, blue in turn: offsets that coincide see the earlier write.
    const std::ptrdiff_t step = layout.step;
    for (; x < width; ++x, p += step) {
        p[layout.red] = curves.red[p[layout.red]];
        p[layout.green] = curves.green[p[layout.green]];
        p[layout.blue] = curves.blue[p[layout.blue]];
    }
}

void MapRowReference(std::uint8_t* first, std::int32_t width, PixelLayout layout, const std::uint8_t table[256][3]) {
    std::uint8_t* p = first;
    for (std::int32_t x = 0; x < width; ++x, p += layout.step) {
        p[layout.red] = table[p[layout.red]][0];
        p[layout.green] = table[p[layout.green]][1];
        p[layout.blue] = table[p[layout.blue]][2];
    }
}

}  // namespace zuzuviz::detail
