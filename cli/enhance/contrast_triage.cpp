#include "cli/enhance/contrast_triage.h"

#include <algorithm>

namespace zuzuviz::cli {

int BlackToWhiteRange(const zuzuviz_tone_stats& stats, bool perChannel) {
    constexpr int kCombined = 3;
    if (!perChannel) return stats.white_point[kCombined] - stats.black_point[kCombined];
    int smallest = 255;
    for (int channel = 0; channel < 3; ++channel) {
        smallest = std::min(smallest, stats.white_point[channel] - stats.black_point[channel]);
    }
    return smallest;
}

bool WantsTriage(const EnhanceSettings& settings) { return settings.onlyLowContrast || settings.onlyRangeBelow > 0; }

std::optional<std::string> TriageNote(const zuzuviz_tone_stats& stats, const EnhanceSettings& settings) {
    if (settings.onlyLowContrast && stats.low_contrast == 0) {
        return std::string("not low in contrast: left untouched");
    }
    if (settings.onlyRangeBelow > 0) {
        const bool perChannel = ModeOf(settings) == ZUZUVIZ_PER_CHANNEL;
        const int range = BlackToWhiteRange(stats, perChannel);
        if (range >= settings.onlyRangeBelow) {
            return std::string(perChannel ? "smallest channel range " : "black-to-white range ") +
                   std::to_string(range) + " at level " + std::to_string(settings.level) + " is not below " +
                   std::to_string(settings.onlyRangeBelow) + ": left untouched";
        }
    }
    return std::nullopt;
}

}  // namespace zuzuviz::cli
