// What the levels page asks the server to do to a picture, read strictly
// from its JSON: explicit levels per channel, or the toolbox's automatic
// points at a mode and clips.  Nothing in it is a path or a file name.
#ifndef ZUZUVIZ_CLI_SERVE_LEVELS_RECIPE_H
#define ZUZUVIZ_CLI_SERVE_LEVELS_RECIPE_H

#include <zuzuviz/toolbox.h>
#include <zuzuviz/toolbox.hpp>

#include <array>
#include <optional>
#include <string>

namespace zuzuviz::cli {

// One channel's levels on the 0..255 scale, as zuzuviz_levels takes them.
struct ChannelLevels {
    double black = 0;
    double white = 255;
    double gamma = 1;
    double outputBlack = 0;
    double outputWhite = 255;
};

struct LevelsRecipe {
    enum class Source { Levels, Auto } source = Source::Levels;
    std::array<ChannelLevels, 3> levels{};  // red, green, blue
    zuzuviz_mode mode = ZUZUVIZ_COMBINED;   // Auto: how the points are found
    double clipBlack = 0.5;                 // Auto: per cent at each end
    double clipWhite = 0.5;
    zuzuviz_white_balance whiteBalance = ZUZUVIZ_WHITE_BALANCE_NONE;  // Auto: a cast removed first
    bool autoGamma = false;                                           // Auto: the gamma found on the picture
    // After the curves: adaptive equalisation of the lightness.
    bool equalize = false;
    std::int32_t tilesX = 8;
    std::int32_t tilesY = 8;
    double clipLimit = 2.0;
    // Levels over the three channels' own (the page's All); none leaves
    // the channels' curves as they are.
    std::optional<ChannelLevels> master;
};

// Reads a recipe:
//   {"source": "levels" | "auto",
//    "levels": {"red": {"black", "white", "gamma", "outputBlack", "outputWhite"}, "green": ..., "blue": ...},
//    "auto": {"mode": "combined" | "per-channel" | "luminance", "clipBlack", "clipWhite",
//             "whiteBalance": "none" | "auto" | "grey-world" | "white-patch", "gamma": "auto" | "two-ramp"},
//    "master": {"black", "white", "gamma", "outputBlack", "outputWhite"},
//    "equalize": {"tiles": [across, down], "clipLimit"} or null}
// Every part may be left out (its default stays); a field of another name
// or type is refused, with the words to say why, and a value out of range
// in the page's words.  Clips are taken to the toolbox's 0.001 % steps.  A
// master cannot go over luminance Auto, whose curves are no per-channel
// lookup.
std::optional<std::string> ParseLevelsRecipe(const std::string& json, LevelsRecipe& recipe);

// The curves of a recipe at `bits` 8 or 16, the master over them.  Auto
// curves come from `histogram` (of the same depth), counted with the frame
// left out and the colours white balance reads.  Null with a status on
// failure.
toolbox::Curves RecipeCurves(const LevelsRecipe& recipe, const zuzuviz_histogram& histogram, int bits,
                             zuzuviz_status& status);

// Whether a status says the recipe was wrong (rather than the server).
bool IsRecipeFault(zuzuviz_status status);

}  // namespace zuzuviz::cli

#endif
