#include "cli/tone/count_notes.h"

#include <cstdio>

#include "cli/tone/toolbox_picture.h"

namespace zuzuviz::cli {
namespace {

const char* const kChannelNames[3] = {"red", "green", "blue"};

// A frame's colour in words, on the 0..255 scale.
std::string ColourName(const std::uint16_t colour[3], unsigned bits) {
    const int scale = bits == 16 ? 257 : 1;
    int level[3];
    for (int c = 0; c < 3; ++c) level[c] = (colour[c] + scale / 2) / scale;
    const auto all = [&](auto test) { return test(level[0]) && test(level[1]) && test(level[2]); };
    if (all([](int v) { return v <= 8; })) return "black";
    if (all([](int v) { return v >= 247; })) return "white";
    if (level[0] == level[1] && level[1] == level[2]) return "grey (" + std::to_string(level[0]) + ")";
    return "(" + std::to_string(level[0]) + ", " + std::to_string(level[1]) + ", " + std::to_string(level[2]) + ")";
}

}  // namespace

std::optional<files::ToolError> FrameLeftOut(const codecs::Picture& picture, const zuzuviz_options& options,
                                             zuzuviz_borders& borders) {
    borders = zuzuviz_borders{};
    if (options.detect_borders == 0) return std::nullopt;
    const zuzuviz_image image = ToolboxImage(picture);
    const zuzuviz_status status = zuzuviz_find_borders(&image, &options, &borders);
    if (status != ZUZUVIZ_OK) return ToolboxError(status, "finding the frame");
    return std::nullopt;
}

std::string FrameNote(const zuzuviz_borders& borders, unsigned bits) {
    const std::int32_t depths[4] = {borders.top, borders.bottom, borders.left, borders.right};
    const char* const sides[4] = {"at the top", "at the bottom", "at the left", "at the right"};
    std::string colour;
    bool oneColour = true;
    std::string parts;
    for (int side = 0; side < 4; ++side) {
        if (depths[side] == 0) continue;
        const std::string name = ColourName(borders.colour[side], bits);
        if (colour.empty()) colour = name;
        oneColour = oneColour && name == colour;
        const bool rows = side < 2;
        const bool firstOfKind = rows ? side == 0 || depths[0] == 0 : side == 2 || depths[2] == 0;
        if (!parts.empty()) parts += ", ";
        const char* kind =
            rows ? (depths[side] == 1 ? " row " : " rows ") : (depths[side] == 1 ? " column " : " columns ");
        parts += std::to_string(depths[side]) + (firstOfKind ? kind : " ") + sides[side];
    }
    if (parts.empty()) return "";
    return "left out " + (oneColour ? "a " + colour + " frame" : std::string("a frame")) + ": " + parts;
}

std::string SpikeWarning(const PointShare& point) {
    if (!(point.share > kSpikeShare)) return "";
    char share[32];
    std::snprintf(share, sizeof share, "%.1f", point.share * 100.0);
    const std::string which = point.channel < 3 ? std::string(kChannelNames[point.channel]) + " " : "";
    return "warning: the " + which + (point.black ? "black" : "white") + " point sits on level " +
           std::to_string(point.level) + ", which holds " + share +
           " % of the pixels counted (a frame or a clipped area?)";
}

std::vector<std::string> SpikeWarnings(const zuzuviz_curves& curves, bool grey) {
    std::vector<std::string> warnings;
    const bool perChannel = zuzuviz_curves_mode(&curves) == ZUZUVIZ_PER_CHANNEL;
    const int first = perChannel ? 0 : 3;
    const int last = perChannel ? (grey ? 0 : 2) : 3;
    for (int channel = first; channel <= last; ++channel) {
        std::int32_t black = 0, white = 0;
        double blackShare = 0, whiteShare = 0;
        if (zuzuviz_curves_points(&curves, channel, &black, &white) != ZUZUVIZ_OK ||
            zuzuviz_curves_point_shares(&curves, channel, &blackShare, &whiteShare) != ZUZUVIZ_OK) {
            continue;
        }
        const int named = perChannel && !grey ? channel : 3;
        for (const PointShare& point :
             {PointShare{named, true, black, blackShare}, PointShare{named, false, white, whiteShare}}) {
            std::string warning = SpikeWarning(point);
            if (!warning.empty()) warnings.push_back(std::move(warning));
        }
    }
    return warnings;
}

}  // namespace zuzuviz::cli
