// ToneLevels: counting, the level searches and the curve builders.
#include "tone/tone_levels.h"

#include <cstring>

#include "tone/pixel_passes.h"
#include "tone/tone_curves.h"

namespace zuzuviz {
namespace {

constexpr int kLevels = 256;
constexpr int kTopLevel = 255;
constexpr std::int16_t kColourChannels[3] = {Red, Green, Blue};

void ClearCurves(std::uint8_t table[256][3], std::int32_t* curvesValid) {
    std::memset(table, 0, sizeof(std::uint8_t[256][3]));
    *curvesValid = 0;
}

detail::PixelLayout ReadLayout(PixelImage& image, std::int16_t bytesPerPixel) {
    detail::PixelLayout layout{bytesPerPixel, 0, 0, 0};
    std::int16_t fourth = 0;
    image.GetChannelOffsets(&layout.red, &layout.green, &layout.blue, &fourth);
    return layout;
}

}  // namespace

ToneLevels::ToneLevels() { ToneLevels::Reset(); }

ToneLevels::~ToneLevels() = default;

bool ToneLevels::IsHistogramChannel(std::int16_t channel) { return channel >= Red && channel <= Combined; }

void ToneLevels::Reset() {
    std::memset(counts, 0, sizeof counts);
    ClearCurves(curveTable, &curvesValid);
    pixelTotal = 0;
    std::memset(midpoints, 128, sizeof midpoints);
}

std::uint32_t ToneLevels::GetPixelCount() { return pixelTotal; }

int ToneLevels::AccumulateHistogram(PixelImage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, int computeMidpoints, int resetFirst) {
    if (resetFirst) Reset();
    if (!image.BeginAccess()) return 0;

    // Extent subtractions and the bounds sums are done in 64 bits: the
    // 32-bit forms would overflow for hostile arguments.
    const std::int64_t imageWidth = image.GetWidth();
    if (width == 0) width = static_cast<std::int32_t>(imageWidth - x);
    const std::int64_t imageHeight = image.GetHeight();
    if (height == 0) height = static_cast<std::int32_t>(imageHeight - y);
    const std::int16_t bytesPerPixel = image.GetBytesPerPixel();

    // Grows before the rectangle is checked, wrapping in 32 bits.
    pixelTotal += static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height);

    const bool accepted = x >= 0 && y >= 0 && std::int64_t{x} + width <= imageWidth &&
                          std::int64_t{y} + height <= imageHeight && width > 0 && height > 0 && bytesPerPixel != 0;
    if (!accepted) {
        image.EndAccess();
        return 0;
    }

    const detail::PixelLayout layout = ReadLayout(image, bytesPerPixel);
    const std::ptrdiff_t rowOffset = static_cast<std::ptrdiff_t>(bytesPerPixel) * x;
    const std::int32_t lastRow = y + height - 1;
#ifdef ZUZUVIZ_REFERENCE_PIXEL_PASSES
    for (std::int32_t row = y; row <= lastRow; ++row) {
        const std::uint8_t* p = image.GetRow(row);
        if (p != nullptr) detail::CountRowReference(p + rowOffset, width, layout, counts);
    }
#else
    detail::HistogramCounter counter(layout);
    for (std::int32_t row = y; row <= lastRow; ++row) {
        const std::uint8_t* p = image.GetRow(row);
        if (p != nullptr) counter.CountRow(p + rowOffset, width);
    }
    counter.AddTo(counts);
#endif
    image.EndAccess();

    if (computeMidpoints) {
        for (std::int16_t channel = Red; channel <= Combined; ++channel) {
            midpoints[channel] = static_cast<std::uint8_t>(ComputeMidpoint(channel));
        }
    }
    return 1;
}

std::int16_t ToneLevels::FindLowLevel(std::int32_t count, std::int16_t channel) {
    if (!IsHistogramChannel(channel)) return count < 0 ? 0 : kTopLevel;
    return static_cast<std::int16_t>(
        tone::FindLowLevel(count, kLevels, [&](std::int32_t level) { return counts[level][channel]; }));
}

std::int16_t ToneLevels::FindHighLevel(std::int32_t count, std::int16_t channel) {
    if (!IsHistogramChannel(channel)) return count < 0 ? kTopLevel : 0;
    return static_cast<std::int16_t>(
        tone::FindHighLevel(count, kLevels, [&](std::int32_t level) { return counts[level][channel]; }));
}

std::int32_t ToneLevels::ComputeMidpoint(std::int16_t channel) {
    std::uint32_t fifth = pixelTotal / 5u;
    if (channel == Combined) fifth *= 3u;
    const std::int32_t count = static_cast<std::int32_t>(fifth);
    const std::int32_t low = FindLowLevel(count, channel);
    const std::int32_t high = FindHighLevel(count, channel);
    return (low + high) / 2;
}

int ToneLevels::SetChannelCurve(std::int16_t low, std::int16_t high, double percentage, std::int16_t channel) {
    if (low >= high || channel < 0 || channel >= 3) return 0;
    // Points outside the table, or a midpoint that would leave the span,
    // would write outside the column.
    if (low < 0 || high > kTopLevel || !(percentage >= 0.0 && percentage <= 100.0)) return 0;

    tone::WriteRampCurve(low, high, percentage, tone::RampShape{}, [&](std::int32_t level, std::int32_t value) {
        curveTable[level][channel] = static_cast<std::uint8_t>(value);
    });
    return 1;
}

int ToneLevels::StretchCombined(std::int32_t clipCount, double percentage) {
    const std::int32_t entries = static_cast<std::int32_t>(static_cast<std::uint32_t>(clipCount) * 3u);
    ClearCurves(curveTable, &curvesValid);
    const std::int16_t low = FindLowLevel(entries, Combined);
    const std::int16_t high = FindHighLevel(entries, Combined);
    if (percentage <= 0.0 || percentage >= 100.0) return 0;
    int result = 0;
    for (std::int16_t channel : kColourChannels) {
        result = SetChannelCurve(low, high, percentage, channel);
        if (!result) return 0;
    }
    curvesValid = 1;
    return result;
}

int ToneLevels::StretchChannels(std::int32_t clipCount, double percentage) {
    ClearCurves(curveTable, &curvesValid);
    if (percentage <= 0.0 || percentage >= 100.0) return 0;
    for (std::int16_t channel : kColourChannels) {
        const std::int16_t low = FindLowLevel(clipCount, channel);
        const std::int16_t high = FindHighLevel(clipCount, channel);
        if (!SetChannelCurve(low, high, percentage, channel)) return 0;
    }
    curvesValid = 1;
    return 1;
}

int ToneLevels::AdjustMidtones(PixelImage& image, const std::uint8_t lowPoints[3], const std::uint8_t percentages[3],
                               const std::uint8_t highPoints[3]) {
    ClearCurves(curveTable, &curvesValid);
    for (int channel = 0; channel < 3; ++channel) {
        if (percentages[channel] > 100) return 0;
    }
    for (std::int16_t channel : kColourChannels) {
        if (!SetChannelCurve(lowPoints[channel], highPoints[channel], percentages[channel], channel)) {
            return 0;
        }
    }
    curvesValid = 1;
    return ApplyCurves(image);
}

int ToneLevels::ApplyCurves(PixelImage& image) {
    if (!curvesValid) return 0;
    if (!image.BeginAccess()) return 0;
    const std::int32_t width = image.GetWidth();
    const std::int32_t height = image.GetHeight();
    const std::int16_t bytesPerPixel = image.GetBytesPerPixel();
    if (width <= 0 || height <= 0 || bytesPerPixel == 0) {
        image.EndAccess();
        return 0;
    }

    const detail::PixelLayout layout = ReadLayout(image, bytesPerPixel);
#ifndef ZUZUVIZ_REFERENCE_PIXEL_PASSES
    const detail::ChannelCurves curves(curveTable);
#endif
    for (std::int32_t row = 0; row < height; ++row) {
        std::uint8_t* p = image.GetRow(row);
        if (p == nullptr) continue;
#ifdef ZUZUVIZ_REFERENCE_PIXEL_PASSES
        detail::MapRowReference(p, width, layout, curveTable);
#else
        detail::MapRow(p, width, layout, curves);
#endif
    }
    image.EndAccess();
    return 1;
}

}  // namespace zuzuviz
