// The tool's tone figures on a histogram, by the exports' rules: the same
// searches, quintiles, populated-level threshold and low-contrast test as
// ToneLevels, in 64-bit arithmetic.
#include <cmath>
#include <vector>

#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

constexpr std::int32_t kStatLevels = 256;
constexpr std::uint64_t kPopulatedDivisor = 2550;
constexpr std::int32_t kFewestPopulatedLevels = 10;
constexpr std::int32_t kNarrowestSpread = 10;
constexpr double kEdgeShare = 0.007;

// The histogram on 256 levels: as it is at 8 bits, level >> 8 at 16.
std::vector<std::uint64_t> Folded(const zuzuviz_histogram& histogram, int channel) {
    const std::vector<std::uint64_t>& counts = histogram.counts[static_cast<std::size_t>(channel)];
    if (histogram.levels == kStatLevels) return counts;
    std::vector<std::uint64_t> folded(kStatLevels, 0);
    for (std::size_t level = 0; level < counts.size(); ++level) folded[level >> 8] += counts[level];
    return folded;
}

std::int32_t Low(const std::vector<std::uint64_t>& counts, std::uint64_t entries) {
    return tone::FindLowLevel(static_cast<std::int64_t>(entries), kStatLevels,
                              [&](std::int32_t level) { return counts[static_cast<std::size_t>(level)]; });
}

std::int32_t High(const std::vector<std::uint64_t>& counts, std::uint64_t entries) {
    return tone::FindHighLevel(static_cast<std::int64_t>(entries), kStatLevels,
                               [&](std::int32_t level) { return counts[static_cast<std::size_t>(level)]; });
}

}  // namespace
}  // namespace zuzuviz::toolbox_impl

using namespace zuzuviz::toolbox_impl;

extern "C" ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_histogram_stats(const zuzuviz_histogram* histogram, int level,
                                                                      zuzuviz_tone_stats* stats) {
    if (histogram == nullptr || stats == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    if (level < 1 || level > 20) return ZUZUVIZ_ERR_LEVELS;
    return Guarded([&] {
        zuzuviz_tone_stats figures{};
        const std::uint64_t pixels = histogram->pixels;
        figures.pixels = pixels;
        figures.level = level;
        figures.clip_count = zuzuviz::tone::LevelClipCount(pixels, static_cast<std::uint16_t>(level));
        const std::uint64_t populatedAbove = pixels / kPopulatedDivisor;
        const auto edge = static_cast<std::uint64_t>(std::trunc(static_cast<double>(pixels) * kEdgeShare));
        bool few = false;
        bool narrow = false;
        for (int c = 0; c <= kCombined; ++c) {
            const std::vector<std::uint64_t> counts = Folded(*histogram, c);
            // The combined column holds three entries a pixel.
            const std::uint64_t entries = c == kCombined ? 3 : 1;
            const std::uint64_t fifth = pixels / 5 * entries;
            figures.black_point[c] = Low(counts, figures.clip_count * entries);
            figures.white_point[c] = High(counts, figures.clip_count * entries);
            figures.lower_quintile[c] = Low(counts, fifth);
            figures.upper_quintile[c] = High(counts, fifth);
            figures.midpoint[c] = (figures.lower_quintile[c] + figures.upper_quintile[c]) / 2;
            std::int32_t populated = 0;
            for (const std::uint64_t count : counts) populated += count > populatedAbove ? 1 : 0;
            figures.populated_levels[c] = populated;
            if (c == kCombined) continue;
            few = few || populated < kFewestPopulatedLevels;
            narrow = narrow || High(counts, edge) - Low(counts, edge) < kNarrowestSpread;
        }
        figures.low_contrast = few || narrow ? 1 : 0;
        *stats = figures;
        return ZUZUVIZ_OK;
    });
}
