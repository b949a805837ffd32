#include "cli/report/histogram_sparkline.h"

#include <algorithm>
#include <cmath>

#include "cli/sheets/channels_alike.h"
#include "cli/sheets/sheet_palette.h"

namespace zuzuviz::cli {
namespace {

// 256 bins across, 100 units up; the element stretches it to its size.
constexpr int kHeight = 100;

std::string HexColour(const SheetColour& colour) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex = "#";
    for (const double part : {colour.red, colour.green, colour.blue}) {
        const int value = static_cast<int>(std::lround(part * 255));
        hex += kDigits[value >> 4];
        hex += kDigits[value & 15];
    }
    return hex;
}

// The channel's counts as a stepped outline closed along the baseline.
std::string AreaPath(const ChannelHistogram& counts, double highest, const SheetColour& colour) {
    std::string path =
        "<path fill=\"" + HexColour(colour) + "\" fill-opacity=\"0.45\" d=\"M0 " + std::to_string(kHeight);
    int last = -1;
    for (int value = 0; value < 256; ++value) {
        const int top = kHeight - static_cast<int>(std::lround(static_cast<double>(counts[value]) / highest * kHeight));
        if (top != last) {
            path += "H" + std::to_string(value) + "V" + std::to_string(top);
            last = top;
        }
    }
    return path + "H256V" + std::to_string(kHeight) + "Z\"/>";
}

std::string MarkerLine(int value, const SheetColour& colour) {
    const std::string x = std::to_string(value) + ".5";
    return "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"0\" y2=\"" + std::to_string(kHeight) + "\" stroke=\"" +
           HexColour(colour) + "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>";
}

}  // namespace

std::string HistogramSparkline(const Histogram& histogram, const StretchPoints* points) {
    std::string svg = "<svg class=\"spark\" viewBox=\"0 0 256 " + std::to_string(kHeight) +
                      "\" preserveAspectRatio=\"none\" role=\"img\" aria-label=\"histogram\">";
    std::uint64_t highest = 0;
    for (const ChannelHistogram& counts : histogram) {
        highest = std::max(highest, *std::max_element(counts.begin(), counts.end()));
    }
    if (highest > 0) {
        if (ChannelsAlike(histogram)) {
            svg += AreaPath(histogram[kRed], static_cast<double>(highest), kAllChannelsColour);
        } else {
            for (int channel = kRed; channel <= kBlue; ++channel) {
                svg += AreaPath(histogram[channel], static_cast<double>(highest), kChannelColours[channel]);
            }
        }
    }
    if (points != nullptr) {
        for (int channel = kRed; channel <= kBlue; ++channel) {
            const SheetColour colour = points->perChannel ? kChannelColours[channel] : kInkColour;
            svg += MarkerLine(points->channels[channel].black, colour);
            svg += MarkerLine(points->channels[channel].white, colour);
            if (!points->perChannel) break;
        }
    }
    return svg + "</svg>";
}

}  // namespace zuzuviz::cli
