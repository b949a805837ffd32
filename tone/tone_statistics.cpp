// ToneLevels statistics: quintiles, stored midpoints, populated levels and
// the low-contrast test.  They read the histogram and change nothing.
#include "tone/tone_levels.h"

#include <cmath>

namespace zuzuviz {
namespace {

constexpr int kLevels = 256;
constexpr std::int16_t kColourChannels[3] = {Red, Green, Blue};
// A level is populated when it holds more than pixelTotal / (255 x 10)
// counts, for every channel alike (Combined is not scaled by 3).
constexpr std::uint32_t kPopulatedDivisor = 2550;
constexpr std::uint16_t kFewestPopulatedLevels = 10;
constexpr std::int32_t kNarrowestSpread = 10;
// The share of the pixels ignored at each end when the spread is measured.
constexpr double kEdgeShare = 0.007;

// One fifth of the pixels, as histogram entries of `channel`: the unsigned
// division comes first, then the Combined column's factor 3 in 32 bits.
std::int32_t QuintileEntries(std::uint32_t pixelTotal, std::int16_t channel) {
    std::uint32_t fifth = pixelTotal / 5u;
    if (channel == Combined) fifth *= 3u;
    return static_cast<std::int32_t>(fifth);
}

}  // namespace

int ToneLevels::IsLowContrast() {
    // All six tests run, in this order, whatever the earlier ones found.
    const bool fewRed = GetPopulatedLevelsRed() < kFewestPopulatedLevels;
    const bool fewGreen = GetPopulatedLevelsGreen() < kFewestPopulatedLevels;
    const bool fewBlue = GetPopulatedLevelsBlue() < kFewestPopulatedLevels;
    const auto edge = static_cast<std::int32_t>(std::trunc(pixelTotal * kEdgeShare));
    bool narrow = false;
    for (std::int16_t channel : kColourChannels) {
        const std::int32_t high = FindHighLevel(edge, channel);
        const std::int32_t low = FindLowLevel(edge, channel);
        // Signed: a high level below the low one is narrow too.
        narrow = (high - low < kNarrowestSpread) || narrow;
    }
    return fewRed || fewGreen || fewBlue || narrow ? 1 : 0;
}

std::uint16_t ToneLevels::GetPopulatedLevelsBlue() { return CountPopulatedLevels(Blue); }
std::uint16_t ToneLevels::GetPopulatedLevelsGreen() { return CountPopulatedLevels(Green); }
std::uint16_t ToneLevels::GetPopulatedLevelsRed() { return CountPopulatedLevels(Red); }
std::uint16_t ToneLevels::GetPopulatedLevelsCombined() { return CountPopulatedLevels(Combined); }

std::int16_t ToneLevels::GetLowerQuintileBlue() { return FindLowLevel(QuintileEntries(pixelTotal, Blue), Blue); }
std::int16_t ToneLevels::GetLowerQuintileGreen() { return FindLowLevel(QuintileEntries(pixelTotal, Green), Green); }
std::int16_t ToneLevels::GetLowerQuintileRed() { return FindLowLevel(QuintileEntries(pixelTotal, Red), Red); }
std::int16_t ToneLevels::GetLowerQuintileCombined() {
    return FindLowLevel(QuintileEntries(pixelTotal, Combined), Combined);
}
std::int16_t ToneLevels::GetUpperQuintileBlue() { return FindHighLevel(QuintileEntries(pixelTotal, Blue), Blue); }
std::int16_t ToneLevels::GetUpperQuintileGreen() { return FindHighLevel(QuintileEntries(pixelTotal, Green), Green); }
std::int16_t ToneLevels::GetUpperQuintileRed() { return FindHighLevel(QuintileEntries(pixelTotal, Red), Red); }
std::int16_t ToneLevels::GetUpperQuintileCombined() {
    return FindHighLevel(QuintileEntries(pixelTotal, Combined), Combined);
}

std::uint8_t ToneLevels::GetMidpointCombined() { return midpoints[Combined]; }
std::uint8_t ToneLevels::GetMidpointGreen() { return midpoints[Green]; }
std::uint8_t ToneLevels::GetMidpointBlue() { return midpoints[Blue]; }
std::uint8_t ToneLevels::GetMidpointRed() { return midpoints[Red]; }

std::uint16_t ToneLevels::CountPopulatedLevels(std::int16_t channel) {
    // A channel outside the histogram has no column to count.
    if (!IsHistogramChannel(channel)) return 0;
    const auto threshold = static_cast<std::int32_t>(pixelTotal / kPopulatedDivisor);
    std::uint16_t populated = 0;
    for (int level = 0; level < kLevels; ++level) {
        if (counts[level][channel] > threshold) ++populated;
    }
    return populated;
}

}  // namespace zuzuviz
