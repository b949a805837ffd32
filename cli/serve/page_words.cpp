#include "cli/serve/page_words.h"

#include <cmath>

namespace zuzuviz::cli {
namespace {

constexpr char kBlackWhiteRange[] = "Black and White must be from 0 to 255";
constexpr char kBlackBelowWhite[] = "Black must be below White";
constexpr char kGammaRange[] = "Gamma must be from 0.01 to 100";
constexpr char kOutputRange[] = "Output black and Output white must be from 0 to 255";
constexpr char kClipRange[] = "Clip dark end and light end must be from 0 to 50 %";
constexpr char kModeNames[] =
    "Mode must be one curve for all channels, points per channel, or per channel with brightness kept";

bool Within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

// The same checks as the toolbox's levels curves make, in the same order.
const char* ChannelFault(const ChannelLevels& levels) {
    if (!Within(levels.black, 0, 255) || !Within(levels.white, 0, 255)) return kBlackWhiteRange;
    if (!(levels.black < levels.white)) return kBlackBelowWhite;
    if (!Within(levels.gamma, 0.01, 100)) return kGammaRange;
    if (!Within(levels.outputBlack, 0, 255) || !Within(levels.outputWhite, 0, 255)) return kOutputRange;
    return nullptr;
}

}  // namespace

std::optional<std::string> RecipeFaultInPageWords(const LevelsRecipe& recipe) {
    // Each fault is named by the tab its control is on: All for the master.
    if (recipe.master) {
        if (const char* fault = ChannelFault(*recipe.master)) return std::string("All: ") + fault;
    }
    if (recipe.source == LevelsRecipe::Source::Auto) {
        if (!Within(recipe.clipBlack, 0, 50) || !Within(recipe.clipWhite, 0, 50)) return std::string(kClipRange);
        return std::nullopt;
    }
    static const char* const kChannels[3] = {"Red", "Green", "Blue"};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        if (const char* fault = ChannelFault(recipe.levels[channel])) {
            return std::string(kChannels[channel]) + ": " + fault;
        }
    }
    return std::nullopt;
}

std::string StatusInPageWords(zuzuviz_status status) {
    switch (status) {
        case ZUZUVIZ_ERR_LEVELS:
            return std::string(kBlackWhiteRange) + ", and " + kBlackBelowWhite;
        case ZUZUVIZ_ERR_GAMMA:
            return kGammaRange;
        case ZUZUVIZ_ERR_OUTPUT_LEVELS:
            return kOutputRange;
        case ZUZUVIZ_ERR_CLIP:
            return kClipRange;
        case ZUZUVIZ_ERR_MODE:
            return kModeNames;
        default:
            return zuzuviz_status_text(status);
    }
}

}  // namespace zuzuviz::cli
