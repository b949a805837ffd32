// What ToneLevels knows of a picture, gathered once and shown as text, as
// a terminal histogram, or as JSON for scripts.
#ifndef ZUZUVIZ_CLI_TONE_REPORT_H
#define ZUZUVIZ_CLI_TONE_REPORT_H

#include <array>
#include <cstdint>
#include <string>

#include <optional>

#include "cli/tool_messages.h"
#include "codecs/picture.h"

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
    std::uint32_t pixels = 0;
    std::uint16_t level = 0;
    std::int32_t clipCount = 0;  // pixels clipped at each end at that level
    ChannelFigures blackPoint;   // where the stretch at `level` would put 0
    ChannelFigures whitePoint;   // and 255
    ChannelFigures lowerQuintile;
    ChannelFigures upperQuintile;
    ChannelFigures midpoint;
    ChannelFigures populatedLevels;
    bool lowContrast = false;
    // counts[channel][value] for red, green and blue.
    std::array<std::array<std::int32_t, 256>, 3> counts{};
};

// The reason when the picture cannot be counted.
std::optional<ToolError> MeasureTones(codecs::Picture& picture, std::uint16_t level, ToneReport& report);

std::string ReportText(const std::string& file, const ToneReport& report);
// Three lines of bars, one per channel, `columns` wide.
std::string TerminalHistogram(const ToneReport& report, int columns);
// One JSON object on one line.
std::string ReportJson(const std::string& file, const ToneReport& report);

}  // namespace zuzuviz::cli

#endif
