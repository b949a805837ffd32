// ToneLevels: the histogram of an image's red, green and blue bytes, the
// black and white points found on it, and one 256-entry curve per colour
// channel that rewrites the pixels.
//
// It owns nothing and allocates nothing: an object has a fixed size and can
// live on a caller's stack.  It sees images only through PixelImage.
#ifndef ZUZUVIZ_TONE_TONE_LEVELS_H
#define ZUZUVIZ_TONE_TONE_LEVELS_H

#include <cstdint>

#include "image/pixel_image.h"

namespace zuzuviz {

// Channel index of histograms and curves, passed as a signed 16-bit value.
enum Channel : std::int16_t { Red = 0, Green = 1, Blue = 2, Combined = 3 };

class ToneLevels {
  public:
    ToneLevels();
    ToneLevels(const ToneLevels&) = default;
    ToneLevels& operator=(const ToneLevels&) = default;

    // Statistics on the histogram.
    virtual int IsLowContrast();
    virtual std::uint16_t GetPopulatedLevelsBlue();
    virtual std::uint16_t GetPopulatedLevelsGreen();
    virtual std::uint16_t GetPopulatedLevelsRed();
    virtual std::uint16_t GetPopulatedLevelsCombined();
    virtual std::int16_t GetLowerQuintileBlue();
    virtual std::int16_t GetLowerQuintileGreen();
    virtual std::int16_t GetLowerQuintileRed();
    virtual std::int16_t GetLowerQuintileCombined();
    virtual std::int16_t GetUpperQuintileBlue();
    virtual std::int16_t GetUpperQuintileGreen();
    virtual std::int16_t GetUpperQuintileRed();
    virtual std::int16_t GetUpperQuintileCombined();
    // The mean of the levels that cut off a fifth of the pixels at each end.
    virtual std::int32_t ComputeMidpoint(std::int16_t channel);
    virtual std::uint8_t GetMidpointCombined();
    virtual std::uint8_t GetMidpointGreen();
    virtual std::uint8_t GetMidpointBlue();
    virtual std::uint8_t GetMidpointRed();

    // Rewrites every red, green and blue byte of the image through the
    // curves; 0 without a valid set of curves.
    virtual int ApplyCurves(PixelImage& image);
    // Builds the three curves from the given points and percentages (red,
    // green, blue each) and applies them.
    virtual int AdjustMidtones(PixelImage& image, const std::uint8_t lowPoints[3], const std::uint8_t percentages[3],
                               const std::uint8_t highPoints[3]);
    virtual ~ToneLevels();
    virtual std::uint32_t GetPixelCount();
    // Black and white points per channel, clipping `clipCount` pixels at each end.
    virtual int StretchChannels(std::int32_t clipCount, double percentage);
    // One black and white point on the three channels counted together.
    virtual int StretchCombined(std::int32_t clipCount, double percentage);
    virtual void Reset();
    // Writes the curve column of one colour channel: 0 below `low`, 255
    // above `high`, 128 at the midpoint `percentage` per cent of the way.
    virtual int SetChannelCurve(std::int16_t low, std::int16_t high, double percentage, std::int16_t channel);
    // The highest level at which the entries counted from the bright end
    // first exceed `count`; 0 when there is none.
    virtual std::int16_t FindHighLevel(std::int32_t count, std::int16_t channel);
    // The lowest level at which the entries counted from the dark end first
    // exceed `count`; 255 when there is none.
    virtual std::int16_t FindLowLevel(std::int32_t count, std::int16_t channel);
    // Counts a rectangle of the image; a width or height of 0 reaches to the
    // image's edge.
    virtual int AccumulateHistogram(PixelImage& image, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, int computeMidpoints, int resetFirst);
    // The levels whose count exceeds pixelTotal / 2550.
    virtual std::uint16_t CountPopulatedLevels(std::int16_t channel);

    // Indexed by Channel.  128 until AccumulateHistogram computes them.
    std::uint8_t midpoints[4];
    // Width x height summed over the counting calls since the last reset.
    std::uint32_t pixelTotal;
    // 1 while curveTable holds a complete set of curves from one builder.
    std::int32_t curvesValid;
    // counts[level][Channel]; the Combined column holds three entries a pixel.
    std::int32_t counts[256][4];
    // curveTable[old value][colour channel] is the new value.
    std::uint8_t curveTable[256][3];

  private:
    // Channel outside 0..3 reads as an empty column, never outside the table.
    static bool IsHistogramChannel(std::int16_t channel);
};

}  // namespace zuzuviz

#endif
