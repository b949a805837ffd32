// The tool's own argument forms: sizes, regions, frames and colours.
#ifndef ZUZUVIZ_CLI_ARGUMENTS_H
#define ZUZUVIZ_CLI_ARGUMENTS_H

#include <cstdint>
#include <optional>
#include <string>

#include "cli/operations.h"
#include "platform/win32.h"

namespace zuzuviz::cli {

// The largest width or height the commands accept for a new picture.
constexpr std::int32_t kLargestSide = 65535;

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// "WxH" with both from 1 to kLargestSide.
std::optional<Size> ParseSize(const std::string& text);
// "X,Y,W,H": X and Y at least 0, W and H at least 1.
std::optional<Region> ParseRegion(const std::string& text);
// A CSS colour name in any case (css_colours.h), #rgb or #rrggbb.
std::optional<COLORREF> ParseColour(const std::string& text);

struct Frame {
    std::int32_t width = 0;
    COLORREF colour = RGB(0, 0, 0);
};
// "WIDTH" or "WIDTH:COLOR", WIDTH from 1 to 1000.
std::optional<Frame> ParseFrame(const std::string& text);

}  // namespace zuzuviz::cli

#endif
