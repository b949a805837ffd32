#include "exports/enhancement_driver.h"

#include "image/dib_image.h"
#include "tone/tone_curves.h"

namespace zuzuviz {
namespace {

constexpr std::uint16_t kHighestLevel = 20;
// The curve's middle value sits halfway between the black and white points.
constexpr double kStretchMidpointPercentage = 50.0;

using Stretch = int (ToneLevels::*)(std::int32_t, double);

EnhanceResult RunStretch(PixelImage& image, ToneLevels& levels, std::uintptr_t argument, Stretch stretch) {
    const auto level = static_cast<std::uint16_t>(argument & 0xFFFFu);
    if (level == 0 || level > kHighestLevel) return ZR_BadLevel;
    const std::int32_t clip = ClipCount(levels.GetPixelCount(), level);
    if (!(levels.*stretch)(clip, kStretchMidpointPercentage)) return ZR_CurveFailed;
    // Cannot fail: the counting pass accepted the image and the curves are valid.
    levels.ApplyCurves(image);
    return ZR_Ok;
}

}  // namespace

std::int32_t ClipCount(std::uint32_t pixelTotal, std::uint16_t level) {
    return static_cast<std::int32_t>(tone::LevelClipCount(pixelTotal, level));
}

EnhanceResult DoEnhance(PixelImage& image, ToneLevels& levels, std::uintptr_t argument) {
    return RunStretch(image, levels, argument, &ToneLevels::StretchCombined);
}

EnhanceResult DoColorEnhance(PixelImage& image, ToneLevels& levels, std::uintptr_t argument) {
    return RunStretch(image, levels, argument, &ToneLevels::StretchChannels);
}

EnhanceResult DoAdjustMidtones(PixelImage& image, ToneLevels& levels, std::uintptr_t argument) {
    const auto* midtones = reinterpret_cast<const std::uint8_t*>(argument);
    const std::uint8_t lowPoints[3] = {0, 0, 0};
    const std::uint8_t highPoints[3] = {255, 255, 255};
    return levels.AdjustMidtones(image, lowPoints, midtones, highPoints) ? ZR_Ok : ZR_CurveFailed;
}

EnhanceResult RunEnhancement(HGLOBAL handle, EnhanceOperation operation, std::uintptr_t argument) {
    if (handle == nullptr) return ZR_BadImage;
    DIBImage image;
    if (!image.AttachHandle(handle)) return ZR_BadImage;
    EnhanceResult result;
    {
        ToneLevels levels;
        if (!levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1)) {
            result = ZR_NoHistogram;
        } else {
            result = operation(image, levels, argument);
        }
        // Hands the block back with the lock still on it, so that the
        // image's destructor neither unlocks nor frees the caller's block.
        image.Detach();
    }
    return result;
}

}  // namespace zuzuviz
