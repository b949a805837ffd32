#include "cli/stats/tone_report.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "cli/tone/count_notes.h"
#include "cli/tone/curve_report.h"
#include "cli/tone/picture_curves.h"

namespace zuzuviz::cli {
namespace {

const char* const kChannelNames[3] = {"red", "green", "blue"};

std::string Figures(const ChannelFigures& figures) {
    char text[96];
    std::snprintf(text, sizeof text, "%5d %5d %5d %8d", figures.red, figures.green, figures.blue, figures.combined);
    return text;
}

std::string JsonFigures(const ChannelFigures& figures) {
    return "{\"red\":" + std::to_string(figures.red) + ",\"green\":" + std::to_string(figures.green) +
           ",\"blue\":" + std::to_string(figures.blue) + ",\"combined\":" + std::to_string(figures.combined) + "}";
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

std::optional<files::ToolError> MeasureTones(const codecs::Picture& picture, const ToneSettings& settings, int threads,
                                             ToneReport& report) {
    zuzuviz_options options;
    if (auto refused = PictureOptions(settings, picture, threads, options)) return refused;
    zuzuviz_borders borders{};
    if (auto failed = FrameLeftOut(picture, options, borders)) return failed;
    report.frame = FrameNote(borders, picture.BitsPerSample());
    Analysis analysis;
    if (auto failed = AnalysePicture(picture, options, analysis)) {
        // A picture of one value still has its figures.
        if (!analysis.histogram || failed->message != files::Message::NothingToStretch) return failed;
    }
    zuzuviz_tone_stats stats{};
    const zuzuviz_status status = zuzuviz_histogram_stats(analysis.histogram.get(), settings.level, &stats);
    if (status != ZUZUVIZ_OK) return ToolboxError(status, "the statistics");
    report.width = static_cast<std::int32_t>(picture.Width());
    report.height = static_cast<std::int32_t>(picture.Height());
    report.bits = picture.BitsPerSample();
    report.pixels = stats.pixels;
    report.level = settings.level;
    report.clipCount = stats.clip_count;
    const auto figures = [](const std::int32_t values[4]) {
        return ChannelFigures{values[0], values[1], values[2], values[3]};
    };
    report.blackPoint = figures(stats.black_point);
    report.whitePoint = figures(stats.white_point);
    report.lowerQuintile = figures(stats.lower_quintile);
    report.upperQuintile = figures(stats.upper_quintile);
    report.midpoint = figures(stats.midpoint);
    report.populatedLevels = figures(stats.populated_levels);
    report.lowContrast = stats.low_contrast != 0;
    const std::size_t levels = zuzuviz_histogram_levels(analysis.histogram.get());
    const unsigned fold = levels == 256 ? 0 : 8;
    for (int channel = 0; channel < 3; ++channel) {
        const std::uint64_t* counts = zuzuviz_histogram_counts(analysis.histogram.get(), channel);
        report.counts[channel].fill(0);
        for (std::size_t level = 0; level < levels; ++level) report.counts[channel][level >> fold] += counts[level];
    }
    if (analysis.curves) report.warnings = SpikeWarnings(*analysis.curves, picture.ColourChannels() == 1);
    report.curves = std::move(analysis.curves);
    report.showCurves = settings.clipBlack || settings.clipWhite || ModeOf(settings) == ZUZUVIZ_LUMINANCE;
    return std::nullopt;
}

std::string ReportText(const std::string& file, const ToneReport& report) {
    std::ostringstream text;
    text << file << ": " << report.width << " x " << report.height << ", " << report.pixels << " pixels\n";
    if (!report.frame.empty()) text << report.frame << "\n";
    text << "                       red green  blue combined\n";
    text << "black point (level " << report.level << (report.level < 10 ? ") " : ")") << Figures(report.blackPoint)
         << "\n";
    text << "white point (level " << report.level << (report.level < 10 ? ") " : ")") << Figures(report.whitePoint)
         << "\n";
    text << "lower quintile        " << Figures(report.lowerQuintile) << "\n";
    text << "upper quintile        " << Figures(report.upperQuintile) << "\n";
    text << "midpoint              " << Figures(report.midpoint) << "\n";
    text << "populated levels      " << Figures(report.populatedLevels) << "\n";
    text << "low contrast: " << (report.lowContrast ? "yes" : "no") << " (clip " << report.clipCount
         << " pixels at each end)\n";
    if (report.bits == 16) text << "16 bits a sample: the figures are taken on 256 levels (value / 256)\n";
    for (const std::string& warning : report.warnings) text << warning << "\n";
    if (report.showCurves && report.curves) {
        zuzuviz_options options = zuzuviz_default_options();
        zuzuviz_curves_options(report.curves.get(), &options);
        text << "enhance at " << DescribeOptions(options) << ":\n" << PointsTable(*report.curves, false);
    }
    return text.str();
}

std::string TerminalHistogram(const ToneReport& report, int columns) {
    static const char* const kBars[9] = {" ",      "\u2581", "\u2582", "\u2583", "\u2584",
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
    json << "{\"file\":" << JsonString(file) << ",\"width\":" << report.width << ",\"height\":" << report.height
         << ",\"bits\":" << report.bits << ",\"pixels\":" << report.pixels << ",\"level\":" << report.level
         << ",\"clip_count\":" << report.clipCount << ",\"black_point\":" << JsonFigures(report.blackPoint)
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
    json << "}";
    if (!report.frame.empty()) json << ",\"frame\":" << JsonString(report.frame);
    if (!report.warnings.empty()) {
        json << ",\"warnings\":[";
        for (std::size_t i = 0; i < report.warnings.size(); ++i) {
            json << (i > 0 ? "," : "") << JsonString(report.warnings[i]);
        }
        json << "]";
    }
    if (report.curves) json << ",\"enhance\":" << CurvesJson(*report.curves);
    json << "}";
    return json.str();
}

}  // namespace zuzuviz::cli
