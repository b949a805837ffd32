#include "cli/options/argument_forms.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cli/options/css_colours.h"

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

// A number of decimal digits and points, no sign, no exponent.
std::optional<double> ParseNumber(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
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

std::optional<std::uint32_t> ParseColour(const std::string& text) {
    if (!text.empty() && text[0] == '#') {
        // #rgb stands for #rrggbb, each digit doubled.
        const std::size_t digitsPerChannel = text.size() == 4 ? 1 : text.size() == 7 ? 2 : 0;
        if (digitsPerChannel == 0) return std::nullopt;
        std::uint32_t colour = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const int high = HexDigit(text[1 + digitsPerChannel * i]);
            const int low = HexDigit(text[digitsPerChannel * (i + 1)]);
            if (high < 0 || low < 0) return std::nullopt;
            colour = colour << 8 | static_cast<std::uint32_t>(high * 16 + low);
        }
        return colour;
    }
    const NamedColour* named = FindCssNamedColour(Lowered(text));
    if (named == nullptr) return std::nullopt;
    return named->rgb;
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

std::optional<double> ParseGamma(const std::string& text) {
    if (text == "auto") return 0.0;
    const std::optional<double> gamma = ParseNumber(text);
    if (!gamma || *gamma < 0.01 || *gamma > 100.0) return std::nullopt;
    return gamma;
}

std::optional<std::pair<double, double>> ParseLevelPair(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    const std::optional<double> low = ParseNumber(text.substr(0, comma));
    const std::optional<double> high = ParseNumber(text.substr(comma + 1));
    if (!low || !high || *low > 255.0 || *high > 255.0) return std::nullopt;
    return std::make_pair(*low, *high);
}

}  // namespace zuzuviz::cli
