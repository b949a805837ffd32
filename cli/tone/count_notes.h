// What the tool says about how a picture was counted: the frame it left
// out, and a black or white point that sits on a spike (a level holding a
// large share of the pixels, as a frame or a clipped area does).
#ifndef ZUZUVIZ_CLI_TONE_COUNT_NOTES_H
#define ZUZUVIZ_CLI_TONE_COUNT_NOTES_H

#include <zuzuviz/toolbox.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codecs/picture.h"
#include "files/messages.h"

namespace zuzuviz::cli {

// The frame bars the options leave out of the picture's count: none
// unless they ask for frames to be found.
std::optional<files::ToolError> FrameLeftOut(const codecs::Picture& picture, const zuzuviz_options& options,
                                             zuzuviz_borders& borders);

// "left out a black frame: 102 rows at the top, 98 at the bottom"; empty
// for no frame.  `bits` is the picture's depth, for naming the colour.
std::string FrameNote(const zuzuviz_borders& borders, unsigned bits);

// A point's level and the share of the counted samples it holds.
struct PointShare {
    int channel = 3;  // 0..2 red, green, blue; 3 the three counted together
    bool black = true;
    std::int32_t level = 0;
    double share = 0.0;
};

// Points holding more than this share of the samples are on a spike.
constexpr double kSpikeShare = 0.02;

// "warning: the black point sits on level 0, which holds 21.3 % of the
// pixels counted (a frame or a clipped area?)", or empty when the share is
// not above kSpikeShare.
std::string SpikeWarning(const PointShare& point);

// The warnings of the curves' points: the combined points, or in per
// channel mode each channel's (the first only for a grey picture).
std::vector<std::string> SpikeWarnings(const zuzuviz_curves& curves, bool grey);

}  // namespace zuzuviz::cli

#endif
