// Curves that stretch nothing, told as the tool and the package tell it:
// the picture refused when no channel the mode stretches has range, and a
// note naming the channels per-channel curves leave as they are.
#include <zuzuviz/toolbox.h>

#include "files/files.h"

namespace zuzuviz::files {
namespace {

constexpr int kCombined = 3;
const char* const kChannelNames[3] = {"red", "green", "blue"};

struct Points {
    std::int32_t black = 0;
    std::int32_t white = 0;
    bool HasRange() const { return black < white; }
};

Points PointsOf(const zuzuviz_curves& curves, int channel) {
    Points points;
    zuzuviz_curves_points(&curves, channel, &points.black, &points.white);
    return points;
}

// The one level a channel's counted pixels all hold, or -1.
std::int64_t OnlyLevel(const zuzuviz_histogram& histogram, int channel) {
    const std::uint64_t* counts = zuzuviz_histogram_counts(&histogram, channel);
    const std::size_t levels = zuzuviz_histogram_levels(&histogram);
    std::int64_t only = -1;
    for (std::size_t level = 0; level < levels; ++level) {
        if (counts[level] == 0) continue;
        if (only >= 0) return -1;
        only = static_cast<std::int64_t>(level);
    }
    return only;
}

ToolError NoRangeError(const zuzuviz_histogram& histogram, int channel, const Points& points) {
    if (OnlyLevel(histogram, channel) >= 0) return MakeError(Message::NothingToStretch);
    return MakeError(Message::NoRange, {std::to_string(points.black), std::to_string(points.white)});
}

}  // namespace

std::optional<ToolError> NothingToStretch(const zuzuviz_curves& curves, const zuzuviz_histogram& histogram, bool grey) {
    if (zuzuviz_histogram_pixels(&histogram) == 0) return MakeError(Message::NothingCounted);
    if (zuzuviz_curves_mode(&curves) != ZUZUVIZ_PER_CHANNEL) {
        const Points combined = PointsOf(curves, kCombined);
        if (!combined.HasRange()) return NoRangeError(histogram, kCombined, combined);
        return std::nullopt;
    }
    const int channels = grey ? 1 : 3;
    for (int c = 0; c < channels; ++c) {
        if (PointsOf(curves, c).HasRange()) return std::nullopt;
    }
    // Every channel flat: one message for the picture.
    for (int c = 0; c < channels; ++c) {
        if (OnlyLevel(histogram, c) < 0) return NoRangeError(histogram, c, PointsOf(curves, c));
    }
    return MakeError(Message::NothingToStretch);
}

std::string FlatChannelNote(const zuzuviz_curves& curves, const zuzuviz_histogram& histogram) {
    // Luminance curves go on scaling such a channel with its pixel's
    // brightness, so only per-channel curves leave it as it is.
    if (zuzuviz_curves_mode(&curves) != ZUZUVIZ_PER_CHANNEL) return "";
    std::string note;
    for (int c = 0; c < 3; ++c) {
        const Points points = PointsOf(curves, c);
        if (points.HasRange()) continue;
        const std::int64_t only = OnlyLevel(histogram, c);
        if (!note.empty()) note += "; ";
        note += std::string(kChannelNames[c]) +
                (only >= 0 ? " has one value (" + std::to_string(only) + ") in every pixel"
                           : " has no range at these clips (black point " + std::to_string(points.black) +
                                 ", white point " + std::to_string(points.white) + ")");
    }
    return note.empty() ? note : note + ": left as it is";
}

}  // namespace zuzuviz::files
