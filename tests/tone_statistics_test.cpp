// ToneLevels statistics: quintiles, stored midpoints, populated levels and
// the low-contrast test, with their thresholds at the limit and one past it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/memory_image.h"
#include "tone/tone_levels.h"

namespace zuzuviz::testing {
namespace {

struct Quintiles {
    int lowerRed, lowerGreen, lowerBlue, lowerCombined;
    int upperRed, upperGreen, upperBlue, upperCombined;
    bool operator==(const Quintiles& o) const {
        return lowerRed == o.lowerRed && lowerGreen == o.lowerGreen && lowerBlue == o.lowerBlue &&
               lowerCombined == o.lowerCombined && upperRed == o.upperRed && upperGreen == o.upperGreen &&
               upperBlue == o.upperBlue && upperCombined == o.upperCombined;
    }
};

std::ostream& operator<<(std::ostream& out, const Quintiles& q) {
    return out << "lower " << q.lowerRed << ' ' << q.lowerGreen << ' ' << q.lowerBlue << ' ' << q.lowerCombined
               << ", upper " << q.upperRed << ' ' << q.upperGreen << ' ' << q.upperBlue << ' ' << q.upperCombined;
}

Quintiles QuintilesOf(ToneLevels& levels) {
    return Quintiles{levels.GetLowerQuintileRed(),  levels.GetLowerQuintileGreen(),
                     levels.GetLowerQuintileBlue(), levels.GetLowerQuintileCombined(),
                     levels.GetUpperQuintileRed(),  levels.GetUpperQuintileGreen(),
                     levels.GetUpperQuintileBlue(), levels.GetUpperQuintileCombined()};
}

// Red, green, blue, combined.
std::vector<int> MidpointsOf(ToneLevels& levels) {
    return {levels.GetMidpointRed(), levels.GetMidpointGreen(), levels.GetMidpointBlue(), levels.GetMidpointCombined()};
}

std::vector<int> PopulatedOf(ToneLevels& levels) {
    return {levels.GetPopulatedLevelsRed(), levels.GetPopulatedLevelsGreen(), levels.GetPopulatedLevelsBlue(),
            levels.GetPopulatedLevelsCombined()};
}

TEST(ToneStatistics, NewObject) {
    ToneLevels levels;
    EXPECT_EQ(MidpointsOf(levels), (std::vector<int>{128, 128, 128, 128}));
    EXPECT_EQ(QuintilesOf(levels), (Quintiles{255, 255, 255, 255, 0, 0, 0, 0}));
    EXPECT_EQ(PopulatedOf(levels), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(levels.IsLowContrast(), 1);
}

TEST(ToneStatistics, OnePixel) {
    MemoryImage image(1, 1);
    image.SetRgb(0, 0, 10, 20, 30);
    ToneLevels levels;
    ASSERT_EQ(levels.AccumulateHistogram(image, 0, 0, 0, 0, 1, 1), 1);
    EXPECT_EQ(MidpointsOf(levels), (std::vector<int>{10, 20, 30, 20}));
    EXPECT_EQ(QuintilesOf(levels), (Quintiles{10, 20, 30, 10, 10, 20, 30, 30}));
    EXPECT_EQ(PopulatedOf(levels), (std::vector<int>{1, 1, 1, 3}));
    EXPECT_EQ(levels.IsLowContrast(), 1);
}

TEST(ToneStatistics, GreyRamp) {
    MemoryImage image(256, 1);
    for (int v = 0; v < 256; ++v) {
        const auto grey = static_cast<std::uint8_t>(v);
        image.SetRgb(v, 0, grey, grey, grey);
    }
    ToneLevels levels;
    ASSERT_EQ(levels.AccumulateHistogram(image, 0, 0, 0, 0, 1, 1), 1);
    EXPECT_EQ(QuintilesOf(levels), (Quintiles{51, 51, 51, 51, 204, 204, 204, 204}));
    EXPECT_EQ(MidpointsOf(levels), (std::vector<int>{127, 127, 127, 127}));
    EXPECT_EQ(PopulatedOf(levels), (std::vector<int>{256, 256, 256, 256}));
    EXPECT_EQ(levels.IsLowContrast(), 0);
}

TEST(ToneStatistics, MidpointGettersAnswerWhatWasStored) {
    ToneLevels levels;
    levels.midpoints[Red] = 1;
    levels.midpoints[Green] = 2;
    levels.midpoints[Blue] = 3;
    levels.midpoints[Combined] = 4;
    EXPECT_EQ(MidpointsOf(levels), (std::vector<int>{1, 2, 3, 4}));
}

TEST(ToneStatistics, CombinedQuintileTriplesTheFifthAfterDividing) {
    // 7 pixels: 7 / 5 x 3 = 3 entries; 7 x 3 / 5 would be 4.
    ToneLevels levels;
    levels.pixelTotal = 7;
    levels.counts[0][Combined] = 4;
    levels.counts[1][Combined] = 13;
    levels.counts[254][Combined] = 13;
    levels.counts[255][Combined] = 4;
    EXPECT_EQ(levels.GetLowerQuintileCombined(), 0);
    EXPECT_EQ(levels.GetUpperQuintileCombined(), 255);
}

TEST(ToneStatistics, DivisionsAreUnsigned) {
    // A total past 2^31 is a large count, not a negative one.
    ToneLevels levels;
    levels.pixelTotal = 0xFFFFFFFEu;
    levels.counts[0][Red] = 1;
    levels.counts[255][Red] = 1;
    levels.counts[9][Green] = 5;
    EXPECT_EQ(levels.GetLowerQuintileRed(), 255);
    EXPECT_EQ(levels.GetUpperQuintileRed(), 0);
    EXPECT_EQ(levels.GetPopulatedLevelsGreen(), 0);
}

TEST(ToneStatistics, PopulatedLevelsThreshold) {
    struct Case {
        std::uint32_t pixelTotal;
        int populated;
    };
    // Levels holding 1 and 2 counts in every channel; the threshold is
    // pixelTotal / 2550 for Combined too.
    for (const Case& c : {Case{2549, 2}, Case{2550, 1}, Case{5099, 1}, Case{5100, 0}}) {
        ToneLevels levels;
        levels.pixelTotal = c.pixelTotal;
        for (int channel = Red; channel <= Combined; ++channel) {
            levels.counts[7][channel] = 1;
            levels.counts[200][channel] = 2;
        }
        EXPECT_EQ(PopulatedOf(levels), std::vector<int>(4, c.populated)) << c.pixelTotal;
    }
}

TEST(ToneStatistics, CountPopulatedLevelsOfNoChannelIsZero) {
    ToneLevels levels;
    levels.counts[0][Red] = 5;
    levels.counts[255][Combined] = 5;
    for (std::int16_t channel : {-1, 4, 32767, -32768}) {
        EXPECT_EQ(levels.CountPopulatedLevels(channel), 0) << channel;
    }
}

// Exactly ten populated levels in each colour channel (0, 5 to 12, 255),
// with `spike` counts at levels 0 and 255: an edge count below the spike
// sees the spread 0..255, one at the spike sees only 5..12.
void FillSpikedChannels(ToneLevels& levels, std::uint32_t pixelTotal, std::int32_t spike) {
    levels.pixelTotal = pixelTotal;
    for (int channel = Red; channel <= Blue; ++channel) {
        levels.counts[0][channel] = spike;
        levels.counts[255][channel] = spike;
        for (int level = 6; level <= 12; ++level) levels.counts[level][channel] = 1;
        levels.counts[5][channel] = static_cast<std::int32_t>(pixelTotal) - 2 * spike - 7;
    }
}

TEST(ToneStatistics, LowContrastEdgeCount) {
    struct Case {
        std::uint32_t pixelTotal;
        std::int32_t spike;  // equal to the edge count that the total gives
        int low;
    };
    // 0.7 per cent: 1,000 pixels give 7, 1,428 give 9 and 1,429 give 10.
    const Case cases[] = {{1000, 7, 1}, {1000, 8, 0}, {1428, 9, 1}, {1428, 10, 0}, {1429, 10, 1}, {1429, 11, 0}};
    for (const Case& c : cases) {
        ToneLevels levels;
        FillSpikedChannels(levels, c.pixelTotal, c.spike);
        EXPECT_EQ(levels.IsLowContrast(), c.low) << c.pixelTotal << " pixels, spike " << c.spike;
    }
}

TEST(ToneStatistics, LowContrastWhenAnyColourChannelFails) {
    for (int narrowChannel = Red; narrowChannel <= Blue; ++narrowChannel) {
        ToneLevels levels;
        FillSpikedChannels(levels, 1000, 100);
        ASSERT_EQ(levels.IsLowContrast(), 0);
        // Nine populated levels are too few.
        levels.counts[12][narrowChannel] = 0;
        levels.counts[5][narrowChannel] += 1;
        EXPECT_EQ(levels.IsLowContrast(), 1) << "channel " << narrowChannel;
    }
    ToneLevels levels;
    FillSpikedChannels(levels, 1000, 100);
    levels.counts[7][Combined] = 1000;  // the Combined column takes no part
    EXPECT_EQ(levels.IsLowContrast(), 0);
}

// Records the statistics calls that go through the table.
class RecordingLevels : public ToneLevels {
  public:
    std::uint16_t GetPopulatedLevelsRed() override { return Record("populated red", 100); }
    std::uint16_t GetPopulatedLevelsGreen() override { return Record("populated green", 100); }
    std::uint16_t GetPopulatedLevelsBlue() override { return Record("populated blue", 3); }
    std::int16_t FindLowLevel(std::int32_t count, std::int16_t channel) override {
        calls.push_back("low " + std::to_string(count) + " " + std::to_string(channel));
        return ToneLevels::FindLowLevel(count, channel);
    }
    std::int16_t FindHighLevel(std::int32_t count, std::int16_t channel) override {
        calls.push_back("high " + std::to_string(count) + " " + std::to_string(channel));
        return ToneLevels::FindHighLevel(count, channel);
    }
    std::uint16_t CountPopulatedLevels(std::int16_t channel) override {
        calls.push_back("count " + std::to_string(channel));
        return ToneLevels::CountPopulatedLevels(channel);
    }
    std::vector<std::string> calls;

  private:
    std::uint16_t Record(const char* call, std::uint16_t answer) {
        calls.emplace_back(call);
        return answer;
    }
};

TEST(ToneStatistics, OperationsCallThroughTheTable) {
    RecordingLevels levels;
    levels.pixelTotal = 1000;
    // The blue answer alone decides; all six tests still run, in order.
    EXPECT_EQ(levels.IsLowContrast(), 1);
    EXPECT_EQ(levels.calls, (std::vector<std::string>{"populated red", "populated green", "populated blue", "high 7 0",
                                                      "low 7 0", "high 7 1", "low 7 1", "high 7 2", "low 7 2"}));
    levels.calls.clear();
    levels.GetLowerQuintileCombined();
    levels.GetUpperQuintileGreen();
    levels.ToneLevels::GetPopulatedLevelsCombined();
    EXPECT_EQ(levels.calls, (std::vector<std::string>{"low 600 3", "high 200 1", "count 3"}));
}

}  // namespace
}  // namespace zuzuviz::testing
