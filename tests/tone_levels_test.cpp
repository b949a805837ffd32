// ToneLevels: counting, the level searches, the curve shapes and their
// exact double-precision values, the builders and applying them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/memory_image.h"
#include "tone/tone_levels.h"

namespace zuzuviz::testing {
namespace {

std::vector<int> Column(const ToneLevels& levels, int channel) {
    std::vector<int> column(256);
    for (int v = 0; v < 256; ++v) column[v] = levels.curveTable[v][channel];
    return column;
}

bool TableIsClear(const ToneLevels& levels) {
    for (int v = 0; v < 256; ++v) {
        for (int c = 0; c < 3; ++c) {
            if (levels.curveTable[v][c] != 0) return false;
        }
    }
    return true;
}

// An image whose pixels cycle through the given colours.
MemoryImage ImageOf(int width, int height, const std::vector<std::array<std::uint8_t, 3>>& rgb) {
    MemoryImage image(width, height);
    for (int i = 0; i < width * height; ++i) {
        const auto& c = rgb[i % rgb.size()];
        image.SetRgb(i % width, i / width, c[0], c[1], c[2]);
    }
    return image;
}

TEST(ToneLevels, NewObjectIsReset) {
    ToneLevels levels;
    EXPECT_EQ(levels.GetPixelCount(), 0u);
    EXPECT_EQ(levels.curvesValid, 0);
    EXPECT_TRUE(TableIsClear(levels));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(levels.midpoints[c], 128);
        EXPECT_EQ(levels.FindLowLevel(0, static_cast<std::int16_t>(c)), 255);
        EXPECT_EQ(levels.FindHighLevel(0, static_cast<std::int16_t>(c)), 0);
        EXPECT_EQ(levels.ComputeMidpoint(static_cast<std::int16_t>(c)), 127);
        for (int v = 0; v < 256; ++v) ASSERT_EQ(levels.counts[v][c], 0);
    }
}

TEST(ToneLevels, CountsOnePixelWithMidpoints) {
    MemoryImage image(1, 1);
    image.SetRgb(0, 0, 10, 20, 30);
    ToneLevels levels;
    ASSERT_EQ(levels.AccumulateHistogram(image, 0, 0, 0, 0, 1, 1), 1);
    EXPECT_EQ(levels.GetPixelCount(), 1u);
    EXPECT_EQ(levels.counts[10][Red], 1);
    EXPECT_EQ(levels.counts[20][Green], 1);
    EXPECT_EQ(levels.counts[30][Blue], 1);
    EXPECT_EQ(levels.counts[10][Combined], 1);
    EXPECT_EQ(levels.counts[20][Combined], 1);
    EXPECT_EQ(levels.counts[30][Combined], 1);
    EXPECT_EQ(levels.counts[10][Green], 0);
    EXPECT_EQ((std::vector<int>{levels.midpoints[0], levels.midpoints[1], levels.midpoints[2], levels.midpoints[3]}),
              (std::vector<int>{10, 20, 30, 20}));
    EXPECT_EQ(image.beginCalls, 1);
    EXPECT_EQ(image.endCalls, 1);
}

TEST(ToneLevels, AGreyPixelAddsThreeToCombined) {
    MemoryImage image(1, 1);
    image.SetRgb(0, 0, 5, 5, 5);
    ToneLevels levels;
    levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(levels.counts[5][Combined], 3);
}

TEST(ToneLevels, CountsFollowAnyPixelLayout) {
    // Four bytes a pixel, red at 0, green at 3, blue at 1: byte 2 is never read.
    MemoryImage image(2, 1, 4, 0, 3, 1);
    image.SetRgb(0, 0, 7, 8, 9);
    image.SetRgb(1, 0, 7, 8, 9);
    image.Pixel(0, 0)[2] = 200;
    ToneLevels levels;
    ASSERT_EQ(levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(levels.counts[7][Red], 2);
    EXPECT_EQ(levels.counts[8][Green], 2);
    EXPECT_EQ(levels.counts[9][Blue], 2);
    EXPECT_EQ(levels.counts[200][Combined], 0);
}

TEST(ToneLevels, LevelSearchesStopWhenTheSumExceedsTheCount) {
    ToneLevels levels;
    levels.counts[0][Green] = 5;
    levels.counts[1][Green] = 10;
    EXPECT_EQ(levels.FindLowLevel(5, Green), 1) << "a sum equal to the count does not stop";
    EXPECT_EQ(levels.FindLowLevel(4, Green), 0);
    EXPECT_EQ(levels.FindLowLevel(15, Green), 255);
    EXPECT_EQ(levels.FindHighLevel(0, Green), 1);
    EXPECT_EQ(levels.FindHighLevel(10, Green), 0);
    EXPECT_EQ(levels.FindLowLevel(-1, Green), 0);
    EXPECT_EQ(levels.FindHighLevel(-1, Green), 255);
}

TEST(ToneLevels, LevelSearchesOnSingleValueColumns) {
    ToneLevels levels;
    levels.counts[255][Red] = 4;
    levels.counts[0][Blue] = 4;
    EXPECT_EQ(levels.FindLowLevel(0, Red), 255);
    EXPECT_EQ(levels.FindHighLevel(0, Red), 255);
    EXPECT_EQ(levels.FindLowLevel(0, Blue), 0);
    EXPECT_EQ(levels.FindHighLevel(0, Blue), 0);
}

TEST(ToneLevels, ChannelsOutsideTheHistogramReadAsEmpty) {
    ToneLevels levels;
    for (std::int16_t channel : {std::int16_t{-1}, std::int16_t{4}, std::int16_t{32767}}) {
        EXPECT_EQ(levels.FindLowLevel(0, channel), 255);
        EXPECT_EQ(levels.FindHighLevel(0, channel), 0);
    }
}

TEST(ToneLevels, RectanglesAndTheirRefusals) {
    MemoryImage image(10, 4);
    ToneLevels levels;
    EXPECT_EQ(levels.AccumulateHistogram(image, 3, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(levels.GetPixelCount(), 28u) << "width 0 reaches the edge: 7 columns";
    EXPECT_EQ(levels.counts[0][Red], 28);

    struct Case {
        std::int32_t x, y, width, height;
        std::uint32_t growth;
    };
    for (const Case& c : {Case{0, 0, -2, 4, 0xFFFFFFF8u}, Case{1, 0, 10, 4, 40}, Case{0, 1, 10, 4, 40},
                          Case{-1, 0, 2, 2, 4}, Case{0, 0, 3, -1, 0xFFFFFFFDu}}) {
        ToneLevels refused;
        image.beginCalls = image.endCalls = 0;
        EXPECT_EQ(refused.AccumulateHistogram(image, c.x, c.y, c.width, c.height, 1, 1), 0);
        EXPECT_EQ(refused.GetPixelCount(), c.growth) << "grown before the check";
        EXPECT_EQ(refused.counts[0][Red], 0);
        EXPECT_EQ(refused.midpoints[Red], 128);
        EXPECT_EQ(image.endCalls, 1);
    }
}

TEST(ToneLevels, RefusedAccessTouchesNothing) {
    MemoryImage image(2, 2);
    image.beginAnswer = 0;
    ToneLevels levels;
    levels.counts[3][Red] = 9;
    EXPECT_EQ(levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(image.endCalls, 0);
    EXPECT_EQ(levels.GetPixelCount(), 0u);
    EXPECT_EQ(levels.counts[3][Red], 9);

    EXPECT_EQ(levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(levels.counts[3][Red], 0) << "the reset it asked for still happens";
}

TEST(ToneLevels, ZeroBytesPerPixelIsRefused) {
    MemoryImage image(2, 2, 0);
    ToneLevels levels;
    EXPECT_EQ(levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(image.endCalls, 1);
}

TEST(ToneLevels, NullRowsStayInTheTotalButInNoCounter) {
    MemoryImage image(3, 3);
    image.nullRows = {1};
    ToneLevels levels;
    ASSERT_EQ(levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(levels.GetPixelCount(), 9u);
    EXPECT_EQ(levels.counts[0][Red], 6);
}

TEST(ToneLevels, TwoHalvesAddUpToTheWhole) {
    MemoryImage image(5, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 5; ++x)
            image.SetRgb(x, y, std::uint8_t(x * 40 + y), std::uint8_t(y * 9), std::uint8_t(x ^ y));
    }
    ToneLevels whole, halves;
    whole.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1);
    halves.AccumulateHistogram(image, 0, 0, 0, 3, 0, 1);
    halves.AccumulateHistogram(image, 0, 3, 0, 0, 0, 0);
    EXPECT_EQ(halves.GetPixelCount(), whole.GetPixelCount());
    for (int v = 0; v < 256; ++v) {
        for (int c = 0; c < 4; ++c) ASSERT_EQ(halves.counts[v][c], whole.counts[v][c]) << v << "," << c;
    }
}

TEST(ToneLevels, CurveFromTenToTwenty) {
    ToneLevels levels;
    levels.curveTable[0][Red] = 77;
    levels.curveTable[0][Blue] = 88;
    ASSERT_EQ(levels.SetChannelCurve(10, 20, 50, Green), 1);
    std::vector<int> expected(256, 255);
    for (int v = 0; v < 10; ++v) expected[v] = 0;
    const int ramp[] = {0, 25, 51, 76, 102, 128, 153, 179, 204, 230, 255};
    for (int i = 0; i < 11; ++i) expected[10 + i] = ramp[i];
    EXPECT_EQ(Column(levels, Green), expected);
    EXPECT_EQ(levels.curveTable[0][Red], 77) << "other columns are left alone";
    EXPECT_EQ(levels.curveTable[0][Blue], 88);
    EXPECT_EQ(levels.curvesValid, 0) << "validity is the builders' business";
}

// Entries that integer arithmetic would get wrong: 49 x (128 / 98) is just
// below 64 in double precision.
TEST(ToneLevels, CurveValuesAreTruncatedDoubleProducts) {
    ToneLevels levels;
    ASSERT_EQ(levels.SetChannelCurve(0, 196, 50, Red), 1);
    EXPECT_EQ(levels.curveTable[49][Red], 63);
    EXPECT_EQ(levels.curveTable[97][Red], 126);
    EXPECT_EQ(levels.curveTable[98][Red], 128);
    EXPECT_EQ(levels.curveTable[147][Red], 191);
    for (int v = 196; v < 256; ++v) EXPECT_EQ(levels.curveTable[v][Red], 255);

    // Every span the curves can have, against the rule spelt out in doubles.
    for (int low = 0; low < 255; low += 17) {
        for (int high = low + 1; high <= 255; ++high) {
            for (double percentage : {0.0, 25.0, 50.0, 100.0}) {
                ASSERT_EQ(levels.SetChannelCurve(std::int16_t(low), std::int16_t(high), percentage, Blue), 1);
                const int mid = low + int(std::trunc((percentage * 0.01) * (high - low)));
                for (int i = low; i <= high; ++i) {
                    int want = i < mid    ? int(std::trunc((i - low) * (128.0 / (mid - low))))
                               : i == mid ? 128
                                          : std::min(255, 128 + int(std::trunc((i - mid) * (128.0 / (high - mid)))));
                    ASSERT_EQ(levels.curveTable[i][Blue], want)
                        << low << ".." << high << " @" << percentage << " i " << i;
                }
            }
        }
    }
}

// Ramps of 196, 206 and 214 levels: 128 / span times the distances below
// lands just under a whole number, where integer arithmetic would not.
TEST(ToneLevels, RampsWhereDoubleRoundingDiffersFromIntegers) {
    struct Case {
        std::int16_t low, high;
        double percentage;
        int entry;
        int value;
    };
    const Case cases[] = {
        {0, 255, 77, 49, 31},   {0, 255, 77, 98, 63},   {0, 255, 77, 147, 95},   // lower ramp 196
        {59, 255, 0, 108, 159}, {59, 255, 0, 157, 191}, {59, 255, 0, 206, 223},  // upper ramp 196
        {0, 255, 81, 103, 63},                                                   // lower ramp 206
        {0, 255, 84, 107, 63},                                                   // lower ramp 214
    };
    for (const Case& c : cases) {
        ToneLevels levels;
        ASSERT_EQ(levels.SetChannelCurve(c.low, c.high, c.percentage, Red), 1);
        EXPECT_EQ(levels.curveTable[c.entry][Red], c.value)
            << c.low << ".." << c.high << " at " << c.percentage << " %, entry " << c.entry;
    }
}

TEST(ToneLevels, NarrowestCurves) {
    ToneLevels levels;
    ASSERT_EQ(levels.SetChannelCurve(0, 1, 50, Red), 1);
    EXPECT_EQ(levels.curveTable[0][Red], 128);
    EXPECT_EQ(levels.curveTable[1][Red], 255);
    ASSERT_EQ(levels.SetChannelCurve(0, 2, 50, Red), 1);
    EXPECT_EQ((std::vector<int>{levels.curveTable[0][Red], levels.curveTable[1][Red], levels.curveTable[2][Red]}),
              (std::vector<int>{0, 128, 255}));
    ASSERT_EQ(levels.SetChannelCurve(254, 255, 50, Red), 1);
    EXPECT_EQ(levels.curveTable[253][Red], 0);
    EXPECT_EQ(levels.curveTable[254][Red], 128);
    EXPECT_EQ(levels.curveTable[255][Red], 255);
}

TEST(ToneLevels, FullRangeCurvesAtZeroFiftyAndHundredPercent) {
    ToneLevels levels;
    ASSERT_EQ(levels.SetChannelCurve(0, 255, 50, Red), 1);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(levels.curveTable[v][Red], v < 127 ? v : v < 255 ? v + 1 : 255) << v;
    }
    ASSERT_EQ(levels.SetChannelCurve(0, 255, 0, Green), 1);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(levels.curveTable[v][Green], std::min(255, 128 + v / 2)) << v;
    }
    ASSERT_EQ(levels.SetChannelCurve(0, 255, 100, Blue), 1);
    for (int v = 0; v < 255; ++v) EXPECT_EQ(levels.curveTable[v][Blue], v / 2) << v;
    EXPECT_EQ(levels.curveTable[255][Blue], 128);
}

TEST(ToneLevels, SetChannelCurveRefusals) {
    ToneLevels levels;
    levels.curveTable[5][Red] = 42;
    struct Case {
        std::int16_t low, high;
        double percentage;
        std::int16_t channel;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{10, 10, 50, Red}, Case{20, 10, 50, Red}, Case{0, 255, 50, 3}, Case{0, 255, 50, -1},
                          Case{-5, 100, 50, Red}, Case{0, 256, 50, Red}, Case{0, 255, -0.5, Red},
                          Case{0, 255, 100.5, Red}, Case{0, 255, nan, Red}}) {
        EXPECT_EQ(levels.SetChannelCurve(c.low, c.high, c.percentage, c.channel), 0)
            << c.low << ".." << c.high << " " << c.percentage << " ch " << c.channel;
    }
    EXPECT_EQ(levels.curveTable[5][Red], 42);
}

TEST(ToneLevels, StretchesRefusePercentagesOutsideTheOpenRange) {
    MemoryImage image = ImageOf(4, 1, {{10, 20, 30}, {200, 210, 220}});
    for (double percentage : {0.0, 100.0, -1.0, 150.0}) {
        for (bool combined : {true, false}) {
            ToneLevels levels;
            levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1);
            ASSERT_EQ(combined ? levels.StretchCombined(0, 50) : levels.StretchChannels(0, 50), 1);
            ASSERT_EQ(levels.curvesValid, 1);
            EXPECT_EQ(combined ? levels.StretchCombined(0, percentage) : levels.StretchChannels(0, percentage), 0);
            EXPECT_EQ(levels.curvesValid, 0);
            EXPECT_TRUE(TableIsClear(levels));
        }
    }
}

TEST(ToneLevels, StretchCombinedGivesEveryChannelOneCurve) {
    // Values 10..30 in red, 50..70 in blue: the combined points are 10 and 70.
    MemoryImage image = ImageOf(3, 1, {{10, 40, 50}, {20, 40, 60}, {30, 40, 70}});
    ToneLevels levels;
    levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1);
    ASSERT_EQ(levels.StretchCombined(0, 50), 1);
    EXPECT_EQ(levels.curvesValid, 1);
    EXPECT_EQ(Column(levels, Red), Column(levels, Green));
    EXPECT_EQ(Column(levels, Red), Column(levels, Blue));
    EXPECT_EQ(levels.curveTable[10][Red], 0);
    EXPECT_EQ(levels.curveTable[40][Red], 128);
    EXPECT_EQ(levels.curveTable[70][Red], 255);
}

TEST(ToneLevels, StretchChannelsStopsAtTheFirstFlatChannel) {
    MemoryImage image = ImageOf(4, 1, {{10, 100, 0}, {90, 150, 0}});
    ToneLevels levels;
    levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(levels.StretchChannels(0, 50), 0);
    EXPECT_EQ(levels.curvesValid, 0);
    EXPECT_EQ(levels.curveTable[90][Red], 255) << "red was built";
    EXPECT_EQ(levels.curveTable[150][Green], 255) << "green was built";
    const std::vector<std::uint8_t> before = image.bytes;
    EXPECT_EQ(levels.ApplyCurves(image), 0);
    EXPECT_EQ(image.bytes, before);
}

TEST(ToneLevels, StretchChannelsOnAnEmptyBlueColumn) {
    ToneLevels levels;
    levels.counts[10][Red] = levels.counts[200][Red] = 1;
    levels.counts[10][Green] = levels.counts[200][Green] = 1;
    EXPECT_EQ(levels.StretchChannels(0, 50), 0);
    EXPECT_EQ(levels.curveTable[200][Red], 255);
    EXPECT_EQ(levels.curveTable[200][Green], 255);
    EXPECT_EQ(levels.curvesValid, 0);
}

TEST(ToneLevels, AdjustMidtonesRefusesPercentagesAbove100BeforeBuilding) {
    MemoryImage image = ImageOf(2, 1, {{10, 20, 30}});
    const std::vector<std::uint8_t> before = image.bytes;
    ToneLevels levels;
    const std::uint8_t low[3] = {0, 0, 0}, high[3] = {255, 255, 255};
    const std::uint8_t tooHigh[3] = {101, 50, 50};
    EXPECT_EQ(levels.AdjustMidtones(image, low, tooHigh, high), 0);
    EXPECT_TRUE(TableIsClear(levels));
    EXPECT_EQ(image.bytes, before);
    EXPECT_EQ(image.beginCalls, 0);
}

TEST(ToneLevels, AdjustMidtonesBuildsAndApplies) {
    MemoryImage image(1, 3);
    image.SetRgb(0, 0, 0, 0, 0);
    image.SetRgb(0, 1, 100, 100, 100);
    image.SetRgb(0, 2, 255, 255, 255);
    ToneLevels levels;
    const std::uint8_t low[3] = {0, 0, 0}, mids[3] = {100, 0, 50}, high[3] = {255, 255, 255};
    ASSERT_EQ(levels.AdjustMidtones(image, low, mids, high), 1);
    EXPECT_EQ(levels.curvesValid, 1);
    // 100 %: the lower ramp spans 0..254.  0 %: the upper ramp spans the range.
    EXPECT_EQ(image.Pixel(0, 0)[2], 0);
    EXPECT_EQ(image.Pixel(0, 0)[1], 128);
    EXPECT_EQ(image.Pixel(0, 1)[2], 50);
    EXPECT_EQ(image.Pixel(0, 1)[1], 178);
    EXPECT_EQ(image.Pixel(0, 1)[0], 100);
    EXPECT_EQ(image.Pixel(0, 2)[2], 128);
    EXPECT_EQ(image.Pixel(0, 2)[1], 255);
}

TEST(ToneLevels, AdjustMidtonesFailsWhenALowPointIsNotBelowItsHighPoint) {
    MemoryImage image(1, 1);
    ToneLevels levels;
    const std::uint8_t low[3] = {0, 90, 0}, mids[3] = {50, 50, 50}, high[3] = {255, 90, 255};
    EXPECT_EQ(levels.AdjustMidtones(image, low, mids, high), 0);
    EXPECT_EQ(levels.curvesValid, 0);
    EXPECT_EQ(image.beginCalls, 0);
}

TEST(ToneLevels, ApplyCurvesRefusals) {
    MemoryImage image(2, 2);
    ToneLevels fresh;
    EXPECT_EQ(fresh.ApplyCurves(image), 0);
    EXPECT_EQ(image.beginCalls, 0) << "no access without valid curves";

    ToneLevels levels;
    levels.curvesValid = 1;
    image.beginAnswer = 0;
    EXPECT_EQ(levels.ApplyCurves(image), 0);
    EXPECT_EQ(image.endCalls, 0);

    MemoryImage flats[] = {MemoryImage(0, 2), MemoryImage(2, 0), MemoryImage(2, 2, 0)};
    for (MemoryImage& flat : flats) {
        EXPECT_EQ(levels.ApplyCurves(flat), 0);
        EXPECT_EQ(flat.endCalls, 1);
    }
}

TEST(ToneLevels, ApplyCurvesRewritesOnlyTheThreeChannelBytes) {
    MemoryImage image(3, 2, 4, 2, 1, 0);
    for (std::size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = std::uint8_t(i * 7);
    image.nullRows = {1};
    const std::vector<std::uint8_t> before = image.bytes;
    ToneLevels levels;
    for (int v = 0; v < 256; ++v) {
        levels.curveTable[v][Red] = std::uint8_t(v + 1);
        levels.curveTable[v][Green] = std::uint8_t(v + 2);
        levels.curveTable[v][Blue] = std::uint8_t(v + 3);
    }
    levels.curvesValid = 1;
    ASSERT_EQ(levels.ApplyCurves(image), 1);
    for (int x = 0; x < 3; ++x) {
        const std::size_t p = 4 * x;
        EXPECT_EQ(image.bytes[p + 0], std::uint8_t(before[p + 0] + 3));
        EXPECT_EQ(image.bytes[p + 1], std::uint8_t(before[p + 1] + 2));
        EXPECT_EQ(image.bytes[p + 2], std::uint8_t(before[p + 2] + 1));
        EXPECT_EQ(image.bytes[p + 3], before[p + 3]) << "the fourth byte keeps its value";
    }
    EXPECT_TRUE(std::equal(before.begin() + 12, before.end(), image.bytes.begin() + 12)) << "a null row is skipped";

    ASSERT_EQ(levels.ApplyCurves(image), 1);
    EXPECT_EQ(image.bytes[0], std::uint8_t(before[0] + 6)) << "a second call maps again";
}

}  // namespace
}  // namespace zuzuviz::testing
