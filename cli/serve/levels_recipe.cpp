#include "cli/serve/levels_recipe.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "cli/serve/page_words.h"

namespace zuzuviz::cli {
namespace {

using nlohmann::json;

std::optional<std::string> ReadNumber(const json& value, const std::string& where, double& number) {
    if (!value.is_number() || !std::isfinite(value.get<double>())) return where + " must be a number";
    number = value.get<double>();
    return std::nullopt;
}

std::optional<std::string> ReadChannel(const json& object, const std::string& where, ChannelLevels& levels) {
    if (!object.is_object()) return where + " must be an object";
    for (const auto& [key, value] : object.items()) {
        double* field = key == "black"         ? &levels.black
                        : key == "white"       ? &levels.white
                        : key == "gamma"       ? &levels.gamma
                        : key == "outputBlack" ? &levels.outputBlack
                        : key == "outputWhite" ? &levels.outputWhite
                                               : nullptr;
        if (field == nullptr) return "unknown field " + where + "." + key;
        if (auto wrong = ReadNumber(value, where + "." + key, *field)) return wrong;
    }
    return std::nullopt;
}

std::optional<std::string> ReadLevels(const json& object, LevelsRecipe& recipe) {
    if (!object.is_object()) return std::string("levels must be an object");
    static const char* const kChannels[3] = {"red", "green", "blue"};
    for (const auto& [key, value] : object.items()) {
        int channel = 0;
        while (channel < 3 && key != kChannels[channel]) ++channel;
        if (channel == 3) return "unknown field levels." + key;
        if (auto wrong = ReadChannel(value, "levels." + key, recipe.levels[static_cast<std::size_t>(channel)])) {
            return wrong;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ReadAuto(const json& object, LevelsRecipe& recipe) {
    if (!object.is_object()) return std::string("auto must be an object");
    for (const auto& [key, value] : object.items()) {
        if (key == "mode") {
            const std::string mode = value.is_string() ? value.get<std::string>() : std::string();
            if (mode == "combined") {
                recipe.mode = ZUZUVIZ_COMBINED;
            } else if (mode == "per-channel") {
                recipe.mode = ZUZUVIZ_PER_CHANNEL;
            } else if (mode == "luminance") {
                recipe.mode = ZUZUVIZ_LUMINANCE;
            } else {
                return std::string("auto.mode must be \"combined\", \"per-channel\" or \"luminance\"");
            }
        } else if (key == "whiteBalance") {
            const std::string method = value.is_string() ? value.get<std::string>() : std::string();
            if (method == "none") {
                recipe.whiteBalance = ZUZUVIZ_WHITE_BALANCE_NONE;
            } else if (method == "auto") {
                recipe.whiteBalance = ZUZUVIZ_WHITE_BALANCE_AUTO;
            } else if (method == "grey-world") {
                recipe.whiteBalance = ZUZUVIZ_WHITE_BALANCE_GREY_WORLD;
            } else if (method == "white-patch") {
                recipe.whiteBalance = ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH;
            } else {
                return std::string("auto.whiteBalance must be \"none\", \"auto\", \"grey-world\" or \"white-patch\"");
            }
        } else if (key == "gamma") {
            const std::string gamma = value.is_string() ? value.get<std::string>() : std::string();
            if (gamma != "auto" && gamma != "two-ramp")
                return std::string("auto.gamma must be \"auto\" or \"two-ramp\"");
            recipe.autoGamma = gamma == "auto";
        } else if (key == "clipBlack" || key == "clipWhite") {
            double clip = 0;
            if (auto wrong = ReadNumber(value, "auto." + key, clip)) return wrong;
            // To the toolbox's grid of thousandths, which a page's decimal
            // steps reach only approximately in binary.
            (key == "clipBlack" ? recipe.clipBlack : recipe.clipWhite) = std::round(clip * 1000.0) / 1000.0;
        } else {
            return "unknown field auto." + key;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ReadEqualize(const json& object, LevelsRecipe& recipe) {
    if (object.is_null()) {
        recipe.equalize = false;
        return std::nullopt;
    }
    if (!object.is_object()) return std::string("equalize must be an object or null");
    recipe.equalize = true;
    for (const auto& [key, value] : object.items()) {
        if (key == "tiles") {
            if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() ||
                !value[1].is_number_integer()) {
                return std::string("equalize.tiles must be two whole numbers");
            }
            const auto across = value[0].get<std::int64_t>(), down = value[1].get<std::int64_t>();
            if (across < 1 || across > 64 || down < 1 || down > 64) {
                return std::string("equalize.tiles must be 1 to 64 each");
            }
            recipe.tilesX = static_cast<std::int32_t>(across);
            recipe.tilesY = static_cast<std::int32_t>(down);
        } else if (key == "clipLimit") {
            if (auto wrong = ReadNumber(value, "equalize.clipLimit", recipe.clipLimit)) return wrong;
        } else {
            return "unknown field equalize." + key;
        }
    }
    return std::nullopt;
}

zuzuviz_levels ToolboxLevels(const ChannelLevels& given) {
    return zuzuviz_levels{given.black, given.white, given.gamma, given.outputBlack, given.outputWhite};
}

toolbox::Curves ChannelCurves(const LevelsRecipe& recipe, const zuzuviz_histogram& histogram, int bits,
                              zuzuviz_status& status) {
    status = ZUZUVIZ_OK;
    if (recipe.source == LevelsRecipe::Source::Auto) {
        zuzuviz_options options = zuzuviz_default_options();
        options.mode = recipe.mode;
        options.clip_black = recipe.clipBlack;
        options.clip_white = recipe.clipWhite;
        options.white_balance = recipe.whiteBalance;
        options.auto_gamma = recipe.autoGamma ? 1 : 0;
        options.threads = 0;
        return toolbox::Curves(zuzuviz_curves_from_histogram(&histogram, &options, &status));
    }
    zuzuviz_levels levels[3];
    for (std::size_t channel = 0; channel < 3; ++channel) levels[channel] = ToolboxLevels(recipe.levels[channel]);
    return toolbox::Curves(zuzuviz_levels_curves(bits, levels, &status));
}

}  // namespace

std::optional<std::string> ParseLevelsRecipe(const std::string& text, LevelsRecipe& recipe) {
    const json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return std::string("the request is not JSON");
    if (!parsed.is_object()) return std::string("the request must be a JSON object");
    for (const auto& [key, value] : parsed.items()) {
        std::optional<std::string> wrong;
        if (key == "source") {
            const std::string source = value.is_string() ? value.get<std::string>() : std::string();
            if (source == "levels") {
                recipe.source = LevelsRecipe::Source::Levels;
            } else if (source == "auto") {
                recipe.source = LevelsRecipe::Source::Auto;
            } else {
                wrong = "source must be \"levels\" or \"auto\"";
            }
        } else if (key == "levels") {
            wrong = ReadLevels(value, recipe);
        } else if (key == "auto") {
            wrong = ReadAuto(value, recipe);
        } else if (key == "equalize") {
            wrong = ReadEqualize(value, recipe);
        } else if (key == "master") {
            ChannelLevels master;
            wrong = ReadChannel(value, "master", master);
            recipe.master = master;
        } else {
            wrong = "unknown field " + key;
        }
        if (wrong) return wrong;
    }
    if (recipe.master && recipe.source == LevelsRecipe::Source::Auto && recipe.mode == ZUZUVIZ_LUMINANCE) {
        return std::string("All cannot be edited over luminance Auto: set the Red, Green and Blue levels first");
    }
    return RecipeFaultInPageWords(recipe);
}

toolbox::Curves RecipeCurves(const LevelsRecipe& recipe, const zuzuviz_histogram& histogram, int bits,
                             zuzuviz_status& status) {
    toolbox::Curves own = ChannelCurves(recipe, histogram, bits, status);
    if (!own || !recipe.master) return own;
    const zuzuviz_levels master = ToolboxLevels(*recipe.master);
    return toolbox::Curves(zuzuviz_curves_with_master(own.get(), &master, &status));
}

bool IsRecipeFault(zuzuviz_status status) {
    switch (status) {
        case ZUZUVIZ_ERR_MODE:
        case ZUZUVIZ_ERR_CLIP:
        case ZUZUVIZ_ERR_OUTPUT_LEVELS:
        case ZUZUVIZ_ERR_GAMMA:
        case ZUZUVIZ_ERR_LEVELS:
        case ZUZUVIZ_ERR_WHITE_BALANCE:
        case ZUZUVIZ_ERR_EQUALIZE:
        case ZUZUVIZ_ERR_NOTHING_TO_STRETCH:
            return true;
        default:
            return false;
    }
}

}  // namespace zuzuviz::cli
