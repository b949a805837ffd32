// The tool's own argument forms: sizes, regions, frames, colours and pairs
// of levels, and the check that holds an option to one of them.
#ifndef ZUZUVIZ_CLI_OPTIONS_ARGUMENT_FORMS_H
#define ZUZUVIZ_CLI_OPTIONS_ARGUMENT_FORMS_H

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "cli/tone/tone_settings.h"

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
// A CSS colour name in any case (css_colours.h), #rgb or #rrggbb, as
// 0xRRGGBB.
std::optional<std::uint32_t> ParseColour(const std::string& text);

struct Frame {
    std::int32_t width = 0;
    std::uint32_t colour = 0x000000;  // 0xRRGGBB
};
// "WIDTH" or "WIDTH:COLOR", WIDTH from 1 to 1000.
std::optional<Frame> ParseFrame(const std::string& text);

// "LO,HI": two numbers from 0 to 255.
// "auto" (answered as 0) or a gamma from 0.01 to 100.
std::optional<double> ParseGamma(const std::string& text);
std::optional<std::pair<double, double>> ParseLevelPair(const std::string& text);

// A check that an option's text is of the form `parse` reads, named
// `form` in the message: "expected FORM, got 'TEXT'".
template <typename Parse>
CLI::Validator FormCheck(Parse parse, const std::string& form) {
    return CLI::Validator(
        [parse, form](std::string& text) {
            return parse(text) ? std::string() : "expected " + form + ", got '" + text + "'";
        },
        form);
}

}  // namespace zuzuviz::cli

#endif
