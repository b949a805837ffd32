#include "cli/tone_report.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "cli/picture_pixels.h"
#include "exports/enhancement_driver.h"
#include "tone/tone_levels.h"

namespace zuzuviz::cli {
namespace {

const char* const kChannelNames[3] = {"red", "green", "blue"};

std::string Figures(const ChannelFigures& figures) {
    char text[96];
    std::snprintf(text, sizeof text, "%5d %5d %5d %8d", figures.red, figures.green, figures.blue,
                  figures.combined);
    return text;
}

std::string JsonFigures(const ChannelFigures& figures) {
    return "{\"red\":" + std::to_string(figures.red) + ",\"green\":" + std::to_string(figures.green) +
           ",\"blue\":" + std::to_string(figures.blue) +
           ",\"combined\":" + std::to_string(figures.combined) + "}";
}

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace

std::optional<ToolError> MeasureTones(codecs::Picture& picture, std::uint16_t level, ToneReport& report) {
    if (auto refused = RefuseForTones(picture)) return refused;
    PicturePixelImage pixels(picture);
    ToneLevels levels;
    if (!levels.AccumulateHistogram(pixels, 0, 0, 0, 0, 1, 1)) return MakeError(Message::NoHistogram);
    report.width = static_cast<std::int32_t>(picture.Width());
    report.height = static_cast<std::int32_t>(picture.Height());
    report.pixels = levels.GetPixelCount();
    report.level = level;
    report.clipCount = ClipCount(report.pixels, level);
    // As the stretches search: each colour with the clip count, the three
    // together with three entries a pixel.
    const std::int32_t clip = report.clipCount;
    report.blackPoint = {levels.FindLowLevel(clip, Red), levels.FindLowLevel(clip, Green),
                         levels.FindLowLevel(clip, Blue), levels.FindLowLevel(clip * 3, Combined)};
    report.whitePoint = {levels.FindHighLevel(clip, Red), levels.FindHighLevel(clip, Green),
                         levels.FindHighLevel(clip, Blue), levels.FindHighLevel(clip * 3, Combined)};
    report.lowerQuintile = {levels.GetLowerQuintileRed(), levels.GetLowerQuintileGreen(),
                            levels.GetLowerQuintileBlue(), levels.GetLowerQuintileCombined()};
    report.upperQuintile = {levels.GetUpperQuintileRed(), levels.GetUpperQuintileGreen(),
                            levels.GetUpperQuintileBlue(), levels.GetUpperQuintileCombined()};
    report.midpoint = {levels.GetMidpointRed(), levels.GetMidpointGreen(), levels.GetMidpointBlue(),
                       levels.GetMidpointCombined()};
    report.populatedLevels = {levels.GetPopulatedLevelsRed(), levels.GetPopulatedLevelsGreen(),
                              levels.GetPopulatedLevelsBlue(), levels.GetPopulatedLevelsCombined()};
    report.lowContrast = levels.IsLowContrast() != 0;
    for (int value = 0; value < 256; ++value) {
        for (int channel = 0; channel < 3; ++channel) {
            report.counts[channel][value] = levels.counts[value][channel];
        }
    }
    return std::nullopt;
}

std::string ReportText(const std::string& file, const ToneReport& report) {
    std::ostringstream text;
    text << file << ": " << report.width << " x " << report.height << ", " << report.pixels
         << " pixels\n";
    text << "                       red green  blue combined\n";
    text << "black point (level " << report.level << (report.level < 10 ? ") " : ")")
         << Figures(report.blackPoint) << "\n";
    text << "white point (level " << report.level << (report.level < 10 ? ") " : ")")
         << Figures(report.whitePoint) << "\n";
    text << "lower quintile        " << Figures(report.lowerQuintile) << "\n";
    text << "upper quintile        " << Figures(report.upperQuintile) << "\n";
    text << "midpoint              " << Figures(report.midpoint) << "\n";
    text << "populated levels      " << Figures(report.populatedLevels) << "\n";
    text << "low contrast: " << (report.lowContrast ? "yes" : "no") << " (clip " << report.clipCount
         << " pixels at each end)\n";
    return text.str();
}

std::string TerminalHistogram(const ToneReport& report, int columns) {
    static const char* const kBars[9] = {" ", "\u2581", "\u2582", "\u2583", "\u2584",
                                         "\u2585", "\u2586", "\u2587", "\u2588"};
    columns = std::clamp(columns, 16, 256);
    std::ostringstream text;
    for (int channel = 0; channel < 3; ++channel) {
        // Each column sums its share of the 256 levels.
        std::vector<std::int64_t> sums(static_cast<std::size_t>(columns), 0);
        for (int value = 0; value < 256; ++value) {
            sums[static_cast<std::size_t>(value * columns / 256)] += report.counts[channel][value];
        }
        const std::int64_t highest = *std::max_element(sums.begin(), sums.end());
        text << static_cast<char>(kChannelNames[channel][0] - 'a' + 'A') << " ";
        for (const std::int64_t sum : sums) {
            const int height = highest == 0 ? 0 : static_cast<int>((sum * 8 + highest - 1) / highest);
            text << kBars[height];
        }
        text << "\n";
    }
    text << "  0" << std::string(static_cast<std::size_t>(std::max(columns - 4, 1)), ' ') << "255\n";
    return text.str();
}

std::string ReportJson(const std::string& file, const ToneReport& report) {
    std::ostringstream json;
    json << "{\"file\":" << JsonString(file) << ",\"width\":" << report.width
         << ",\"height\":" << report.height << ",\"pixels\":" << report.pixels
         << ",\"level\":" << report.level << ",\"clip_count\":" << report.clipCount
         << ",\"black_point\":" << JsonFigures(report.blackPoint)
         << ",\"white_point\":" << JsonFigures(report.whitePoint)
         << ",\"lower_quintile\":" << JsonFigures(report.lowerQuintile)
         << ",\"upper_quintile\":" << JsonFigures(report.upperQuintile)
         << ",\"midpoint\":" << JsonFigures(report.midpoint)
         << ",\"populated_levels\":" << JsonFigures(report.populatedLevels)
         << ",\"low_contrast\":" << (report.lowContrast ? "true" : "false") << ",\"histogram\":{";
    for (int channel = 0; channel < 3; ++channel) {
        json << (channel > 0 ? "," : "") << "\"" << kChannelNames[channel] << "\":[";
        for (int value = 0; value < 256; ++value) {
            json << (value > 0 ? "," : "") << report.counts[channel][value];
        }
        json << "]";
    }
    json << "}}";
    return json.str();
}

}  // namespace zuzuviz::cli
