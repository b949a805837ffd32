#include "cli/arguments.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "cli/css_colours.h"

namespace zuzuviz::cli {
namespace {

constexpr std::int32_t kLargestFrame = 1000;

// A whole number of decimal digits only, no sign, no spaces.
std::optional<std::int64_t> ParseCount(const std::string& text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

std::string Lowered(const std::string& text) {
    std::string lowered = text;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Size> ParseSize(const std::string& text) {
    const std::vector<std::string> parts = Split(Lowered(text), 'x');
    if (parts.size() != 2) return std::nullopt;
    const auto width = ParseCount(parts[0]);
    const auto height = ParseCount(parts[1]);
    if (!width || !height || *width < 1 || *height < 1 || *width > kLargestSide || *height > kLargestSide) {
        return std::nullopt;
    }
    return Size{static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height)};
}

std::optional<Region> ParseRegion(const std::string& text) {
    const std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != 4) return std::nullopt;
    std::int64_t values[4];
    for (int i = 0; i < 4; ++i) {
        const auto value = ParseCount(parts[static_cast<std::size_t>(i)]);
        if (!value || *value > INT32_MAX) return std::nullopt;
        values[i] = *value;
    }
    if (values[2] < 1 || values[3] < 1) return std::nullopt;
    return Region{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                  static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
}

std::optional<COLORREF> ParseColour(const std::string& text) {
    if (!text.empty() && text[0] == '#') {
        // #rgb stands for #rrggbb, each digit doubled.
        const std::size_t digitsPerChannel = text.size() == 4 ? 1 : text.size() == 7 ? 2 : 0;
        if (digitsPerChannel == 0) return std::nullopt;
        int channels[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const int high = HexDigit(text[1 + digitsPerChannel * i]);
            const int low = HexDigit(text[digitsPerChannel * (i + 1)]);
            if (high < 0 || low < 0) return std::nullopt;
            channels[i] = high * 16 + low;
        }
        return RGB(channels[0], channels[1], channels[2]);
    }
    const NamedColour* named = FindCssNamedColour(Lowered(text));
    if (named == nullptr) return std::nullopt;
    return RGB(named->rgb >> 16 & 0xFF, named->rgb >> 8 & 0xFF, named->rgb & 0xFF);
}

std::optional<Frame> ParseFrame(const std::string& text) {
    const std::size_t colon = text.find(':');
    const auto width = ParseCount(text.substr(0, colon));
    if (!width || *width < 1 || *width > kLargestFrame) return std::nullopt;
    Frame frame;
    frame.width = static_cast<std::int32_t>(*width);
    if (colon != std::string::npos) {
        const auto colour = ParseColour(text.substr(colon + 1));
        if (!colour) return std::nullopt;
        frame.colour = *colour;
    }
    return frame;
}

}  // namespace zuzuviz::cli
