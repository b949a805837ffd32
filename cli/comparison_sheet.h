// The comparison sheet: a picture before and after an operation side by
// side, each with the histogram of its three channels, and the three
// curves that took one to the other, so that a person sees at a glance
// what was done.
#ifndef ZUZUVIZ_CLI_COMPARISON_SHEET_H
#define ZUZUVIZ_CLI_COMPARISON_SHEET_H

#include <cstdint>
#include <optional>
#include <string>

#include "cli/tool_messages.h"
#include "codecs/picture.h"

namespace zuzuviz::cli {

// curves[value][channel]: the new value of red (0), green (1) and blue (2).
using CurveTable = std::uint8_t[256][3];

// Draws the sheet into `sheet` (a new 8-bit RGB picture).  The 8-bit
// pictures are scaled by area into their cells, alpha left out.
std::optional<ToolError> DrawComparisonSheet(codecs::Picture& before, codecs::Picture& after,
                                             const CurveTable& curves, const std::string& title,
                                             codecs::Picture& sheet);

}  // namespace zuzuviz::cli

#endif
