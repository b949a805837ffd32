// The fast sample passes against the plain reference forms: every layout,
// widths 1 to 70, random rows, runs of one value, flat pictures, masks and
// alpha filters, bottom-up rows, 8 and 16 bits.  Each block has padding
// after its rows, which no pass may touch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tone/cpu_features.h"
#include "tone/sample_pass_forms.h"
#include "tone/sample_passes.h"
#include "tone/tone_curves.h"

namespace zuzuviz::tone {
namespace {

struct NamedLayout {
    SampleLayout layout;
    const char* name;
};

const NamedLayout kLayouts[] = {
    {{3, 2, 1, 0, -1}, "BGR"},
    {{3, 0, 1, 2, -1}, "RGB"},
    {{4, 2, 1, 0, 3}, "BGRA"},
    {{4, 0, 1, 2, 3}, "RGBA"},
    {{1, 0, 0, 0, -1}, "grey"},
    {{2, 0, 0, 0, 1}, "grey and alpha"},
    {{3, 1, 1, 0, -1}, "red and green share a sample"},
    {{4, 0, 2, 0, -1}, "no two channels side by side"},
};

enum class Pattern { Random, Runs, Flat };
const Pattern kPatterns[] = {Pattern::Random, Pattern::Runs, Pattern::Flat};

// A block of rows in a buffer with padding after each row; bottom-up blocks
// start at their last row and step back.
template <typename Sample>
struct Block {
    std::vector<Sample> samples;
    std::vector<std::uint8_t> mask;
    std::ptrdiff_t rowSamples = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool bottomUp = false;

    Sample* Row0() { return samples.data() + (bottomUp ? (height - 1) * rowSamples : 0); }
    std::ptrdiff_t Stride() const {
        const std::ptrdiff_t bytes = rowSamples * static_cast<std::ptrdiff_t>(sizeof(Sample));
        return bottomUp ? -bytes : bytes;
    }
    SampleRows<Sample> Rows() { return {Row0(), Stride(), width, height}; }
    SampleRows<const Sample> ConstRows() { return {Row0(), Stride(), width, height}; }
};

template <typename Sample>
Block<Sample> MakeBlock(std::int32_t width, std::int32_t height, int samplesPerPixel, Pattern pattern, bool bottomUp,
                        std::mt19937& random) {
    Block<Sample> block;
    block.width = width;
    block.height = height;
    block.bottomUp = bottomUp;
    block.rowSamples = std::ptrdiff_t{width} * samplesPerPixel + 3;
    block.samples.resize(static_cast<std::size_t>(block.rowSamples) * height);
    std::uniform_int_distribution<unsigned> value(0, sizeof(Sample) == 1 ? 255u : 65535u);
    const Sample flat = static_cast<Sample>(value(random));
    for (std::size_t i = 0; i < block.samples.size(); ++i) {
        Sample v = static_cast<Sample>(value(random));
        if (pattern == Pattern::Flat) v = flat;
        // Runs of one value are where counters in flight collide.
        if (pattern == Pattern::Runs && i >= std::size_t(samplesPerPixel) && value(random) % 8 != 0) {
            v = block.samples[i - samplesPerPixel];
        }
        block.samples[i] = v;
    }
    // A mask with its own padding, bottom-up like the samples.
    block.mask.resize(static_cast<std::size_t>(width + 5) * height);
    for (auto& m : block.mask) m = value(random) % 3 == 0 ? 0 : static_cast<std::uint8_t>(value(random) | 1);
    return block;
}

template <typename Sample>
CountFilter FilterFor(Block<Sample>& block, bool masked, bool skipTransparent) {
    CountFilter filter;
    if (masked) {
        const std::ptrdiff_t stride = block.width + 5;
        filter.mask = block.mask.data() + (block.bottomUp ? (block.height - 1) * stride : 0);
        filter.maskStride = block.bottomUp ? -stride : stride;
    }
    filter.skipTransparent = skipTransparent;
    return filter;
}

// Alpha samples of 0 are common enough to matter only if we plant them.
template <typename Sample>
void PlantTransparentPixels(Block<Sample>& block, const SampleLayout& layout, std::mt19937& random) {
    if (layout.alpha < 0) return;
    for (std::int32_t y = 0; y < block.height; ++y) {
        for (std::int32_t x = 0; x < block.width; ++x) {
            if (random() % 4 == 0) {
                block.samples[y * block.rowSamples + x * layout.samplesPerPixel + layout.alpha] = 0;
            }
        }
    }
}

struct Counts8 {
    std::uint64_t c[3][256];
};

Counts8 SeededCounts(std::mt19937& random) {
    Counts8 counts;
    for (auto& channel : counts.c) {
        for (auto& v : channel) v = random() % 1000;  // the passes add to what is there
    }
    return counts;
}

TEST(SamplePasses, CountingFormsMatchTheReference) {
    std::mt19937 random(2024);
    PassScratch scratch;
    for (const NamedLayout& l : kLayouts) {
        for (std::int32_t width = 1; width <= 70; ++width) {
            for (Pattern pattern : kPatterns) {
                const bool bottomUp = width % 2 == 0;
                auto block = MakeBlock<std::uint8_t>(width, 3, l.layout.samplesPerPixel, pattern, bottomUp, random);
                PlantTransparentPixels(block, l.layout, random);
                for (int filterCase = 0; filterCase < 4; ++filterCase) {
                    const CountFilter filter = FilterFor(block, filterCase & 1, filterCase & 2);
                    const Counts8 seed = SeededCounts(random);
                    Counts8 plain = seed, lanes = seed, pairs = seed, entry = seed;
                    const auto rows = block.ConstRows();
                    const std::uint64_t counted = CountSamplesReference(rows, l.layout, filter, plain.c);
                    const std::string where = std::string(l.name) + ", width " + std::to_string(width) + ", filter " +
                                              std::to_string(filterCase);
                    ASSERT_EQ(forms::CountSamplesInLanes(rows, l.layout, filter, lanes.c), counted) << where;
                    ASSERT_EQ(forms::CountSamplesInPairs(rows, l.layout, filter, pairs.c, scratch.tables()), counted)
                        << where;
                    ASSERT_EQ(CountSamples(rows, l.layout, filter, entry.c, scratch), counted) << where;
                    ASSERT_EQ(std::memcmp(&lanes, &plain, sizeof plain), 0) << where;
                    ASSERT_EQ(std::memcmp(&pairs, &plain, sizeof plain), 0) << where;
                    ASSERT_EQ(std::memcmp(&entry, &plain, sizeof plain), 0) << where;
                }
            }
        }
    }
}

std::vector<std::uint8_t> RandomCurves(std::mt19937& random, bool shared) {
    std::vector<std::uint8_t> curves(768);
    for (auto& v : curves) v = static_cast<std::uint8_t>(random());
    if (shared) {
        std::memcpy(&curves[256], &curves[0], 256);
        std::memcpy(&curves[512], &curves[0], 256);
    }
    return curves;
}

TEST(SamplePasses, MappingFormsMatchTheReference) {
    std::mt19937 random(77);
    PassScratch scratch;  // one for all cases: its pair tables must follow the curves
    const bool wide = detail::HasWideByteLookup();
    if (!wide) std::printf("note: no wide byte lookup on this processor; its form is not run\n");
    for (const NamedLayout& l : kLayouts) {
        for (bool shared : {false, true}) {
            const std::vector<std::uint8_t> curveBytes = RandomCurves(random, shared);
            const std::uint8_t* const curves[3] = {&curveBytes[0], &curveBytes[256], &curveBytes[512]};
            for (std::int32_t width = 1; width <= 70; ++width) {
                for (Pattern pattern : kPatterns) {
                    const bool bottomUp = width % 3 == 0;
                    auto plain = MakeBlock<std::uint8_t>(width, 3, l.layout.samplesPerPixel, pattern, bottomUp, random);
                    auto byOffset = plain, inPairs = plain, wideForm = plain, entry = plain;
                    MapSamplesReference(plain.Rows(), l.layout, curves);
                    forms::MapSamplesByOffset(byOffset.Rows(), l.layout, curves);
                    forms::MapSamplesInPairs(inPairs.Rows(), l.layout, curves, scratch.tables());
                    MapSamples(entry.Rows(), l.layout, curves, scratch);
                    const std::string where =
                        std::string(l.name) + ", width " + std::to_string(width) + (shared ? ", one curve" : "");
                    ASSERT_EQ(byOffset.samples, plain.samples) << where;
                    ASSERT_EQ(inPairs.samples, plain.samples) << where;
                    ASSERT_EQ(entry.samples, plain.samples) << where;
                    if (wide) {
                        forms::MapSamplesWide(wideForm.Rows(), l.layout, curves);
                        ASSERT_EQ(wideForm.samples, plain.samples) << where;
                    }
                }
            }
        }
    }
}

struct Counts16 {
    std::vector<std::uint64_t> c[3];
    Counts16() {
        for (auto& channel : c) channel.assign(65536, 0);
    }
    Histogram16 View() { return {{c[0].data(), c[1].data(), c[2].data()}}; }
    bool operator==(const Counts16& other) const {
        return c[0] == other.c[0] && c[1] == other.c[1] && c[2] == other.c[2];
    }
};

TEST(SamplePasses, SixteenBitFormsMatchTheReference) {
    std::mt19937 random(16);
    PassScratch scratch;
    std::vector<std::uint16_t> curveSamples(3 * 65536);
    for (auto& v : curveSamples) v = static_cast<std::uint16_t>(random());
    const std::uint16_t* const curves[3] = {&curveSamples[0], &curveSamples[65536], &curveSamples[131072]};
    for (const NamedLayout& l : kLayouts) {
        for (std::int32_t width : {1, 2, 3, 5, 16, 33, 70}) {
            for (Pattern pattern : kPatterns) {
                auto block =
                    MakeBlock<std::uint16_t>(width, 4, l.layout.samplesPerPixel, pattern, width % 2 == 1, random);
                PlantTransparentPixels(block, l.layout, random);
                for (int filterCase = 0; filterCase < 4; ++filterCase) {
                    const CountFilter filter = FilterFor(block, filterCase & 1, filterCase & 2);
                    Counts16 plain, byteCounters, entry;
                    plain.c[1][9] = byteCounters.c[1][9] = entry.c[1][9] = 4;
                    const auto rows = block.ConstRows();
                    const std::uint64_t counted = CountSamplesReference(rows, l.layout, filter, plain.View());
                    ASSERT_EQ(forms::CountSamplesInByteCounters(rows, l.layout, filter, byteCounters.View(),
                                                                scratch.tables()),
                              counted);
                    ASSERT_EQ(CountSamples(rows, l.layout, filter, entry.View(), scratch), counted);
                    ASSERT_TRUE(byteCounters == plain) << l.name << ", width " << width;
                    ASSERT_TRUE(entry == plain) << l.name << ", width " << width;
                }
                auto mapped = block;
                MapSamplesReference(block.Rows(), l.layout, curves);
                MapSamples(mapped.Rows(), l.layout, curves, scratch);
                ASSERT_EQ(mapped.samples, block.samples) << l.name << ", width " << width;
            }
        }
    }
}

// Whether the entry points compute ramps here: only the fast build on a
// processor with the wide arithmetic does.
bool RampsAreComputed() {
#ifdef ZUZUVIZ_REFERENCE_PIXEL_PASSES
    return false;
#else
    return detail::HasWideRampArithmetic();
#endif
}

struct RampCase {
    std::int32_t low;
    std::int32_t high;
    double percentage;
};

std::vector<std::uint16_t> RampTable(const RampCase& ramp) {
    std::vector<std::uint16_t> table(65536);
    WriteRampCurve(ramp.low, ramp.high, ramp.percentage, ScaledRamp(65536, 257),
                   [&](std::int32_t level, std::int32_t value) {
                       table[static_cast<std::size_t>(level)] = static_cast<std::uint16_t>(value);
                   });
    return table;
}

// Two-ramp curves at their edges: the full range, rises below one level a
// level, a span of one level, a midpoint on either end, the top two levels.
TEST(SamplePasses, RampCurvesAreFoundAtEveryLevelAndMapAsTheirTables) {
    if (!RampsAreComputed()) GTEST_SKIP() << "ramps are not computed in this build or on this processor";
    const RampCase cases[] = {{0, 65535, 50.0},    {1000, 60000, 50.0},  {30000, 30001, 50.0}, {100, 65535, 0.0},
                              {100, 50000, 100.0}, {20000, 40000, 37.5}, {65534, 65535, 50.0}};
    const std::size_t count = sizeof cases / sizeof cases[0];
    std::mt19937 random(65);
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::uint16_t> tables[3];
        std::int32_t low[3], high[3];
        for (std::size_t c = 0; c < 3; ++c) {
            const RampCase& ramp = cases[(i + c) % count];
            tables[c] = RampTable(ramp);
            low[c] = ramp.low;
            high[c] = ramp.high;
        }
        const std::uint16_t* const curves[3] = {tables[0].data(), tables[1].data(), tables[2].data()};
        for (const NamedLayout& l : kLayouts) {
            const SampleLayout& layout = l.layout;
            // Channels that share a sample compose their curves: no ramp.
            const bool shared = !layout.IsGrey() && (layout.red == layout.green || layout.green == layout.blue ||
                                                     layout.red == layout.blue);
            SampleRamps ramps;
            ASSERT_EQ(FindSampleRamps(layout, curves, low, high, &ramps), !shared) << l.name << ", case " << i;
            if (shared) continue;
            for (std::int32_t width : {1, 5, 6, 7, 8, 9, 23, 24, 25, 70}) {
                for (Pattern pattern : {Pattern::Random, Pattern::Flat}) {
                    auto plain =
                        MakeBlock<std::uint16_t>(width, 3, layout.samplesPerPixel, pattern, width % 2 == 1, random);
                    auto byRamps = plain;
                    MapSamplesReference(plain.Rows(), layout, curves);
                    MapSamplesByRamps(byRamps.Rows(), layout, ramps, curves);
                    ASSERT_EQ(byRamps.samples, plain.samples) << l.name << ", case " << i << ", width " << width;
                }
            }
        }
    }
}

// Curves that are not the ramp between the points given stay with their
// tables, however near they come.
TEST(SamplePasses, CurvesThatMissARampAtOneLevelAreNotRamps) {
    if (!RampsAreComputed()) GTEST_SKIP() << "ramps are not computed in this build or on this processor";
    const SampleLayout rgb{3, 0, 1, 2, -1};
    const std::vector<std::uint16_t> ramp = RampTable({1000, 60000, 50.0});
    std::vector<std::uint16_t> offByOne = ramp, topOff = ramp, identity(65536), power(65536);
    offByOne[31000] += 1;
    topOff[65535] -= 1;
    for (std::size_t v = 0; v < 65536; ++v) {
        identity[v] = static_cast<std::uint16_t>(v);
        power[v] = static_cast<std::uint16_t>(std::lround(65535.0 * std::pow(double(v) / 65535.0, 1 / 1.4)));
    }
    struct Case {
        const std::vector<std::uint16_t>* table;
        std::int32_t low;
        std::int32_t high;
    };
    const Case cases[] = {{&ramp, 1000, 60000},  {&offByOne, 1000, 60000}, {&topOff, 1000, 60000},
                          {&ramp, 1001, 60000},  {&ramp, 1000, 59999},     {&ramp, 60000, 1000},
                          {&identity, 0, 65535}, {&power, 0, 65535},       {&ramp, -1, 60000}};
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        const std::uint16_t* const curves[3] = {ramp.data(), ramp.data(), c.table->data()};
        const std::int32_t low[3] = {1000, 1000, c.low}, high[3] = {60000, 60000, c.high};
        SampleRamps ramps;
        EXPECT_EQ(FindSampleRamps(rgb, curves, low, high, &ramps), i == 0) << "case " << i;
    }
}

// Blocks above the sizes where the entry points switch to the big tables,
// counted in stripes of uneven height with one scratch, as a threaded
// caller does on each thread.
TEST(SamplePasses, EntryPointsMatchTheReferenceOnLargeStripedBlocks) {
    std::mt19937 random(5);
    PassScratch scratch;
    for (const NamedLayout& l : kLayouts) {
        auto block = MakeBlock<std::uint8_t>(641, 300, l.layout.samplesPerPixel, Pattern::Runs, true, random);
        PlantTransparentPixels(block, l.layout, random);
        const CountFilter filter = FilterFor(block, false, l.layout.alpha >= 0);
        Counts8 plain{}, striped{};
        const std::uint64_t counted = CountSamplesReference(block.ConstRows(), l.layout, filter, plain.c);
        std::uint64_t stripedCount = 0;
        for (std::int32_t top = 0, height = 1; top < block.height; top += height, height = 150) {
            SampleRows<const std::uint8_t> stripe = block.ConstRows();
            stripe.first += top * stripe.stride;
            stripe.height = std::min(height, block.height - top);
            stripedCount += CountSamples(stripe, l.layout, filter, striped.c, scratch);
        }
        EXPECT_EQ(stripedCount, counted) << l.name;
        EXPECT_EQ(std::memcmp(&striped, &plain, sizeof plain), 0) << l.name;

        for (bool shared : {false, true}) {
            const std::vector<std::uint8_t> curveBytes = RandomCurves(random, shared);
            const std::uint8_t* const curves[3] = {&curveBytes[0], &curveBytes[256], &curveBytes[512]};
            auto fast = block, pairs = block;
            MapSamplesReference(block.Rows(), l.layout, curves);
            MapSamples(fast.Rows(), l.layout, curves, scratch);
            forms::MapSamplesInPairs(pairs.Rows(), l.layout, curves, scratch.tables());
            EXPECT_EQ(fast.samples, block.samples) << l.name;
            EXPECT_EQ(pairs.samples, block.samples) << l.name;
        }
    }
    auto wide = MakeBlock<std::uint16_t>(700, 400, 4, Pattern::Random, false, random);
    const SampleLayout rgba{4, 0, 1, 2, 3};
    Counts16 plain, fast;
    const std::uint64_t counted = CountSamplesReference(wide.ConstRows(), rgba, {}, plain.View());
    EXPECT_EQ(CountSamples(wide.ConstRows(), rgba, {}, fast.View(), scratch), counted);
    EXPECT_TRUE(fast == plain);
}

}  // namespace
}  // namespace zuzuviz::tone
