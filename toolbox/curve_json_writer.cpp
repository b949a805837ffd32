// The JSON form of curves: what made them, their points and their tables,
// sixteen entries a line.
#include <charconv>
#include <cmath>

#include "toolbox/curve_files.h"
#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

constexpr const char* kChannelNames[4] = {"red", "green", "blue", "combined"};
constexpr std::size_t kEntriesPerLine = 16;

const char* ModeName(zuzuviz_mode mode) {
    switch (mode) {
        case ZUZUVIZ_COMBINED:
            return "combined";
        case ZUZUVIZ_LUMINANCE:
            return "luminance";
        default:
            return "per-channel";
    }
}

const char* OriginName(CurveOrigin origin) {
    switch (origin) {
        case CurveOrigin::Enhance:
            return "enhance";
        case CurveOrigin::Levels:
            return "levels";
        case CurveOrigin::Midtones:
            return "midtones";
        case CurveOrigin::AutoMidtones:
            return "auto-midtones";
        default:
            return "file";
    }
}

const char* WhiteBalanceName(zuzuviz_white_balance method) {
    switch (method) {
        case ZUZUVIZ_WHITE_BALANCE_GREY_WORLD:
            return "grey-world";
        case ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH:
            return "white-patch";
        default:
            return "auto";
    }
}

void Field(std::string& text, const char* name, const std::string& value, bool last = false) {
    text += "\"";
    text += name;
    text += "\": ";
    text += value;
    if (!last) text += ", ";
}

void WriteOptions(std::string& text, const zuzuviz_options& o) {
    text += "  \"options\": {";
    Field(text, "clip_black", NumberText(o.clip_black));
    Field(text, "clip_white", NumberText(o.clip_white));
    Field(text, "output_black", NumberText(o.output_black));
    Field(text, "output_white", NumberText(o.output_white));
    Field(text, "gamma", NumberText(o.gamma));
    Field(text, "midtone", NumberText(o.midtone));
    Field(text, "strength", NumberText(o.strength));
    Field(text, "count_transparent", o.count_transparent ? "true" : "false", true);
    // The automatic corrections only when on, so that other files keep their text.
    if (o.detect_borders != 0) text += ", \"detect_borders\": true";
    if (o.white_balance != ZUZUVIZ_WHITE_BALANCE_NONE) {
        text += std::string(", \"white_balance\": \"") + WhiteBalanceName(o.white_balance) + "\"";
    }
    text += "},\n";
}

void WriteLevels(std::string& text, const zuzuviz_levels& l) {
    text += "{";
    Field(text, "input_black", NumberText(l.input_black));
    Field(text, "input_white", NumberText(l.input_white));
    Field(text, "gamma", NumberText(l.gamma));
    Field(text, "output_black", NumberText(l.output_black));
    Field(text, "output_white", NumberText(l.output_white), true);
    text += "}";
}

void WriteChannel(std::string& text, const zuzuviz_curves& curves, int channel, bool last) {
    text += "    \"";
    text += kChannelNames[channel];
    text += "\": {\"black\": " + std::to_string(curves.black[static_cast<std::size_t>(channel)]) +
            ", \"white\": " + std::to_string(curves.white[static_cast<std::size_t>(channel)]);
    const std::vector<std::uint16_t>& table = curves.values[static_cast<std::size_t>(channel)];
    if (!table.empty()) {
        text += ", \"curve\": [";
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (i % kEntriesPerLine == 0) text += "\n      ";
            text += std::to_string(table[i]);
            if (i + 1 < table.size()) text += i % kEntriesPerLine == kEntriesPerLine - 1 ? "," : ", ";
        }
        text += "\n    ]";
    }
    text += last ? "}\n" : "},\n";
}

}  // namespace

std::string NumberText(double value) {
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    if (error != std::errc()) return "0";
    return std::string(digits, end);
}

std::string CurvesToJson(const zuzuviz_curves& curves) {
    std::string text = "{\n";
    text += "  \"format\": \"zuzuviz-curves\", \"version\": 1, \"bits\": " + std::to_string(curves.bits) + ",\n";
    text += std::string("  \"mode\": \"") + ModeName(curves.mode) + "\", \"origin\": \"" + OriginName(curves.origin) +
            "\", \"pixels\": " + std::to_string(curves.pixels) + ",\n";
    WriteOptions(text, curves.options);
    if (curves.origin == CurveOrigin::Levels) {
        text += "  \"levels\": [";
        for (int c = 0; c < 3; ++c) {
            text += c > 0 ? ", " : "";
            WriteLevels(text, curves.explicitLevels[static_cast<std::size_t>(c)]);
        }
        text += "],\n";
    }
    // The tables already hold it: the master is there for editors.
    if (curves.hasMaster) {
        text += "  \"master\": ";
        WriteLevels(text, curves.master);
        text += ",\n";
    }
    if (curves.origin == CurveOrigin::Midtones || curves.origin == CurveOrigin::AutoMidtones) {
        text += "  \"midtones\": [" + NumberText(curves.midtones[0]) + ", " + NumberText(curves.midtones[1]) + ", " +
                NumberText(curves.midtones[2]) + "],\n";
    }
    if (curves.origin == CurveOrigin::AutoMidtones) {
        text += "  \"target\": " + NumberText(curves.target) + ",\n";
    }
    text += "  \"channels\": {\n";
    for (int c = 0; c < 4; ++c) WriteChannel(text, curves, c, c == 3);
    text += "  }\n}\n";
    return text;
}

}  // namespace zuzuviz::toolbox_impl
