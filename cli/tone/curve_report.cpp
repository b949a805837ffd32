#include "cli/tone/curve_report.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace zuzuviz::cli {
namespace {

constexpr int kCombined = 3;
const char* const kChannelKeys[4] = {"red", "green", "blue", "combined"};

std::string Column(const std::string& text) {
    char cell[16];
    std::snprintf(cell, sizeof cell, "%10s", text.c_str());
    return cell;
}

std::string PointsJson(const zuzuviz_curves& curves, bool white) {
    std::string json = "{";
    for (int c = 0; c <= kCombined; ++c) {
        std::int32_t black = 0;
        std::int32_t high = 0;
        zuzuviz_curves_points(&curves, c, &black, &high);
        json += std::string(c > 0 ? "," : "") + "\"" + kChannelKeys[c] + "\":" + std::to_string(white ? high : black);
    }
    return json + "}";
}

void TableJson(std::ostringstream& json, const zuzuviz_curves& curves, int channel) {
    const std::size_t entries = zuzuviz_curves_bits(&curves) == 8 ? 256 : 65536;
    const std::uint8_t* narrow = zuzuviz_curves_table8(&curves, channel);
    const std::uint16_t* wide = zuzuviz_curves_table16(&curves, channel);
    json << "\"" << kChannelKeys[channel] << "\":[";
    for (std::size_t i = 0; i < entries; ++i) {
        json << (i > 0 ? "," : "") << (narrow != nullptr ? narrow[i] : wide[i]);
    }
    json << "]";
}

}  // namespace

std::string Decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

std::string DescribeOptions(const zuzuviz_options& options) {
    return std::string(ModeName(options.mode)) + ", clips " + Decimal(options.clip_black) + " % and " +
           Decimal(options.clip_white) + " %";
}

std::string PointsTable(const zuzuviz_curves& curves, bool grey) {
    std::vector<int> channels;
    std::vector<std::string> names;
    if (grey) {
        channels = {0};
        names = {"grey"};
    } else {
        channels = {0, 1, 2};
        names = {"red", "green", "blue"};
    }
    if (zuzuviz_curves_mode(&curves) == ZUZUVIZ_LUMINANCE) {
        channels.push_back(kCombined);
        names.emplace_back("luminance");
    }
    std::string text = "  " + std::string(11, ' ');
    for (const std::string& name : names) text += Column(name);
    text += "\n";
    const char* const rows[3] = {"black point", "white point", "range      "};
    for (int row = 0; row < 3; ++row) {
        text += std::string("  ") + rows[row];
        for (const int c : channels) {
            std::int32_t black = 0;
            std::int32_t white = 0;
            zuzuviz_curves_points(&curves, c, &black, &white);
            const std::int32_t shown = row == 0 ? black : row == 1 ? white : white - black;
            text += Column(row == 2 && shown <= 0 ? "none" : std::to_string(shown));
        }
        text += "\n";
    }
    return text;
}

std::string ChangesLine(const SampleChanges& changes) {
    char share[32];
    std::snprintf(share, sizeof share, "%.1f",
                  changes.samples == 0 ? 0.0 : 100.0 * static_cast<double>(changes.changed) / changes.samples);
    return "  would change " + std::to_string(changes.changed) + " of " + std::to_string(changes.samples) +
           " samples (" + share + " %)\n";
}

std::string CurvesJson(const zuzuviz_curves& curves) {
    zuzuviz_options options = zuzuviz_default_options();
    zuzuviz_curves_options(&curves, &options);
    const bool luminance = zuzuviz_curves_mode(&curves) == ZUZUVIZ_LUMINANCE;
    std::ostringstream json;
    json << "{\"mode\":\"" << ModeName(options.mode) << "\",\"bits\":" << zuzuviz_curves_bits(&curves)
         << ",\"clip_black\":" << Decimal(options.clip_black) << ",\"clip_white\":" << Decimal(options.clip_white)
         << ",\"output_levels\":[" << Decimal(options.output_black) << "," << Decimal(options.output_white)
         << "],\"gamma\":" << Decimal(options.gamma) << ",\"strength\":" << Decimal(options.strength)
         << ",\"pixels_counted\":" << zuzuviz_curves_pixels(&curves) << ",\"black_point\":" << PointsJson(curves, false)
         << ",\"white_point\":" << PointsJson(curves, true) << ",\"curves\":{";
    for (int c = 0; c < (luminance ? 4 : 3); ++c) {
        if (c > 0) json << ",";
        TableJson(json, curves, c);
    }
    json << "}}";
    return json.str();
}

}  // namespace zuzuviz::cli
