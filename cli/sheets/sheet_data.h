// What a sheet shows, as plain data: views of the caller's pixels, the
// histograms and curves as numbers, and the sheet's own pixels as it hands
// them back.  Nothing here knows the tool's picture classes.
#ifndef ZUZUVIZ_CLI_SHEETS_SHEET_DATA_H
#define ZUZUVIZ_CLI_SHEETS_SHEET_DATA_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuzuviz::cli {

enum class ChannelOrder { Rgb, Bgr };

// A picture of 8-bit samples, three to a pixel, that the caller owns and
// keeps alive while a sheet is drawn.  `rows` points at the top row; row y
// starts `y * stride` bytes from it, so a negative stride walks a
// bottom-up picture (a DIB's rows) from its top row without a copy.
struct PictureView {
    const std::uint8_t* rows = nullptr;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t stride = 0;
    ChannelOrder order = ChannelOrder::Rgb;
};

constexpr int kRed = 0;
constexpr int kGreen = 1;
constexpr int kBlue = 2;

// counts[channel][value] for red, green and blue.
using ChannelHistogram = std::array<std::uint64_t, 256>;
using Histogram = std::array<ChannelHistogram, 3>;

// curves[channel][value]: the new value of that channel.
using ChannelCurve = std::array<std::uint8_t, 256>;
using Curves = std::array<ChannelCurve, 3>;

struct PointPair {
    std::uint8_t black = 0;
    std::uint8_t white = 255;
};

// Where a stretch puts 0 and 255: one pair for the three channels counted
// together, or one pair per channel.
struct StretchPoints {
    bool perChannel = false;
    std::array<PointPair, 3> channels{};  // all three alike unless perChannel

    static StretchPoints ForAll(PointPair pair) { return {false, {pair, pair, pair}}; }
    static StretchPoints PerChannel(PointPair red, PointPair green, PointPair blue) {
        return {true, {red, green, blue}};
    }
};

struct SheetSide {
    PictureView picture;
    Histogram histogram{};
};

// One sheet: the picture before (with its histogram, the points marked on
// it) and after, and the curves that took one to the other.  Without an
// `after` the sheet shows what a stretch would do to one picture: its
// histogram with the points at which it would clip, and the curves.
struct SheetContent {
    std::string title;     // in plain words, such as the file name
    std::string subtitle;  // the settings, in plain words
    SheetSide before;
    std::optional<SheetSide> after;
    std::optional<StretchPoints> points;  // none for operations without them
    Curves curves{};
};

// The sheet's pixels, owned by whoever holds this: `height` rows of
// `width` pixels, red, green and blue, top row first, `stride` bytes apart.
struct SheetPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> rgb;
};

}  // namespace zuzuviz::cli

#endif
