// What the tone commands take from the command line about finding black
// and white points and shaping curves, and how it becomes the toolbox's
// options for one picture.
#ifndef ZUZUVIZ_CLI_TONE_TONE_SETTINGS_H
#define ZUZUVIZ_CLI_TONE_TONE_SETTINGS_H

#include <zuzuviz/toolbox.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/picture.h"
#include "files/messages.h"

namespace zuzuviz::cli {

// A rectangle in picture coordinates: x to the right and y downwards from
// the top-left corner.
struct Region {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The pixels a mask file lets count: one byte a pixel, 1 where any colour
// sample of the mask is not 0 (and, in a mask with alpha, the alpha is not
// 0 either), else 0.
struct CountMask {
    std::string file;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> counts;
};

// Reads `path` (any picture the tool reads) as a mask.
std::optional<files::ToolError> LoadCountMask(const std::string& path, const codecs::DecodeOptions& options,
                                              CountMask& mask);

struct ToneSettings {
    std::uint16_t level = 5;          // 1..20: clips of level x 0.1 % unless given
    bool levelGiven = false;          // --level on the command line: per channel too, its clips
    std::optional<double> clipBlack;  // per cent of the counted pixels
    std::optional<double> clipWhite;
    std::optional<zuzuviz_mode> mode;  // unset: per channel with perChannel, else combined
    bool perChannel = false;
    double outputBlack = 0.0;
    double outputWhite = 255.0;
    double gamma = 0.0;  // 0: the exports' two-ramp shape
    bool autoGamma = false;
    zuzuviz_white_balance whiteBalance = ZUZUVIZ_WHITE_BALANCE_NONE;
    double strength = 100.0;
    std::optional<Region> region;  // count the histogram here only
    std::shared_ptr<const CountMask> mask;
    bool countTransparent = false;
    // Frame bars at the edges left out of the count; the commands that
    // count turn it on, --borders keep turns it off.
    bool detectBorders = false;
};

zuzuviz_mode ModeOf(const ToneSettings& settings);
const char* ModeName(zuzuviz_mode mode);

// The options without a picture (no region, no mask): what the command
// line asks for, to be checked before any file is read.
zuzuviz_options BaseOptions(const ToneSettings& settings);

// The options for counting and stretching `picture` on `threads` threads;
// a mask of another size or a region outside the picture is refused.
std::optional<files::ToolError> PictureOptions(const ToneSettings& settings, const codecs::Picture& picture,
                                               int threads, zuzuviz_options& options);

// "X,Y,W,H" of a region, for messages.
std::string DescribeRegion(const Region& region);

}  // namespace zuzuviz::cli

#endif
