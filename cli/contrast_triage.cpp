#include "cli/contrast_triage.h"

#include <algorithm>

#include "exports/enhancement_driver.h"

namespace zuzuviz::cli {

int BlackToWhiteRange(ToneLevels& levels, std::uint16_t level, bool perChannel) {
    // The searches and counts the stretches make: each colour with the clip
    // count, the three together with three entries a pixel.
    const std::int32_t clip = ClipCount(levels.GetPixelCount(), level);
    if (!perChannel) {
        return levels.FindHighLevel(clip * 3, Combined) - levels.FindLowLevel(clip * 3, Combined);
    }
    int smallest = 255;
    for (const Channel channel : {Red, Green, Blue}) {
        smallest = std::min(smallest, levels.FindHighLevel(clip, channel) - levels.FindLowLevel(clip, channel));
    }
    return smallest;
}

std::optional<std::string> TriageNote(ToneLevels& levels, const EnhanceSettings& settings) {
    if (settings.onlyLowContrast && !levels.IsLowContrast()) {
        return std::string("not low in contrast: left untouched");
    }
    if (settings.onlyRangeBelow > 0) {
        const int range = BlackToWhiteRange(levels, settings.level, settings.perChannel);
        if (range >= settings.onlyRangeBelow) {
            return std::string(settings.perChannel ? "smallest channel range " : "black-to-white range ") +
                   std::to_string(range) + " at level " + std::to_string(settings.level) +
                   " is not below " + std::to_string(settings.onlyRangeBelow) + ": left untouched";
        }
    }
    return std::nullopt;
}

}  // namespace zuzuviz::cli
