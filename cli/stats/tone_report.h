// What the toolbox's statistics know of a picture, and the curves enhance
// would use on it, gathered once and shown as text, as a terminal
// histogram, or as JSON for scripts.
#ifndef ZUZUVIZ_CLI_STATS_TONE_REPORT_H
#define ZUZUVIZ_CLI_STATS_TONE_REPORT_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/tone/tone_settings.h"
#include "cli/tone/toolbox_picture.h"
#include "codecs/picture.h"
#include "files/messages.h"

namespace zuzuviz::cli {

// One figure per channel: red, green, blue and the three counted together.
struct ChannelFigures {
    int red = 0;
    int green = 0;
    int blue = 0;
    int combined = 0;
};

struct ToneReport {
    std::int32_t width = 0;
    std::int32_t height = 0;
    unsigned bits = 8;
    std::uint64_t pixels = 0;  // the pixels counted
    std::uint16_t level = 0;
    std::uint64_t clipCount = 0;  // pixels clipped at each end at that level
    ChannelFigures blackPoint;    // where the stretch at `level` would put 0
    ChannelFigures whitePoint;    // and 255
    ChannelFigures lowerQuintile;
    ChannelFigures upperQuintile;
    ChannelFigures midpoint;
    ChannelFigures populatedLevels;
    bool lowContrast = false;
    // counts[channel][value] for red, green and blue; 16-bit histograms
    // folded to 256 levels (value >> 8).
    std::array<std::array<std::uint64_t, 256>, 3> counts{};
    // What enhance would use at the settings: its points and curves.
    toolbox::Curves curves;             // null when there is nothing to stretch
    bool showCurves = false;            // the settings' points differ from the level's
    std::string frame;                  // the frame left out of the count, in words
    std::vector<std::string> warnings;  // points on a spike
};

// The figures at settings.level of the pixels the settings count, on
// `threads` threads; the reason when the picture cannot be counted.
std::optional<files::ToolError> MeasureTones(const codecs::Picture& picture, const ToneSettings& settings, int threads,
                                             ToneReport& report);

std::string ReportText(const std::string& file, const ToneReport& report);
// The width of the histogram stats and the demo print.
constexpr int kHistogramColumns = 64;

// Three lines of bars, one per channel, `columns` wide.
std::string TerminalHistogram(const ToneReport& report, int columns);
// One JSON object on one line.
std::string ReportJson(const std::string& file, const ToneReport& report);

}  // namespace zuzuviz::cli

#endif
