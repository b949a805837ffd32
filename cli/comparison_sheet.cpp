#include "cli/comparison_sheet.h"

#include <algorithm>

#include "cli/canvas.h"
#include "cli/picture_pixels.h"
#include "codecs/picture_channels.h"
#include "codecs/picture_depth.h"
#include "codecs/picture_resample.h"
#include "tone/tone_levels.h"

namespace zuzuviz::cli {
namespace {

constexpr int kMargin = 16;
constexpr int kCellWidth = 360;
constexpr int kCellHeight = 270;
constexpr int kCurveSize = 270;
constexpr int kHistogramHeight = 110;
constexpr int kTitleScale = 3;
constexpr int kLabelScale = 2;
constexpr int kLabelHeight = 7 * kLabelScale + 8;
constexpr int kTitleHeight = 7 * kTitleScale + 12;

constexpr Colour kPaper{245, 245, 242};
constexpr Colour kInk{30, 30, 30};
constexpr Colour kPanel{28, 28, 32};
constexpr Colour kGrid{55, 55, 62};
constexpr Colour kDiagonal{95, 95, 100};
constexpr Colour kChannelColours[3] = {{230, 0, 0}, {0, 210, 0}, {0, 0, 255}};

// The picture fitted into a cell, centred on the panel colour.
std::optional<ToolError> PastePicture(Canvas& canvas, const codecs::Picture& picture, int x, int y) {
    canvas.FillRect(x, y, kCellWidth, kCellHeight, kPanel);
    codecs::Picture reduced;
    codecs::Picture colour;
    codecs::Picture scaled;
    const codecs::Picture* shown = &picture;
    if (shown->BitsPerSample() != 8) {
        if (!codecs::ReducedCopy(*shown, reduced).ok()) return MakeError(Message::OutOfMemory);
        shown = &reduced;
    }
    if (shown->Channels() != 3) {
        if (!codecs::ConvertChannels(*shown, 3, colour).ok()) return MakeError(Message::OutOfMemory);
        shown = &colour;
    }
    const codecs::PictureSize size =
        codecs::FitInsideBox(shown->Width(), shown->Height(), kCellWidth, kCellHeight);
    if (!codecs::ResamplePicture(*shown, size.width, size.height, scaled).ok()) {
        return MakeError(Message::OperationFailed, {"resample"});
    }
    canvas.Paste(scaled, x + (kCellWidth - static_cast<int>(scaled.Width())) / 2,
                 y + (kCellHeight - static_cast<int>(scaled.Height())) / 2);
    return std::nullopt;
}

// The three channels' histograms over each other; where they overlap the
// colours add up towards white.
bool DrawHistogram(Canvas& canvas, codecs::Picture& picture, int x, int y) {
    canvas.FillRect(x, y, kCellWidth, kHistogramHeight, kPanel);
    PicturePixelImage pixels(picture);
    ToneLevels levels;
    if (!levels.AccumulateHistogram(pixels, 0, 0, 0, 0, 0, 1)) return false;
    std::int64_t columns[3][kCellWidth] = {};
    std::int64_t highest = 1;
    for (int value = 0; value < 256; ++value) {
        const int first = value * kCellWidth / 256;
        const int last = (value + 1) * kCellWidth / 256;
        for (int channel = 0; channel < 3; ++channel) {
            for (int column = first; column < last; ++column) {
                columns[channel][column] = levels.counts[value][channel];
                highest = std::max(highest, columns[channel][column]);
            }
        }
    }
    for (int channel = 0; channel < 3; ++channel) {
        for (int column = 0; column < kCellWidth; ++column) {
            const int height = static_cast<int>(columns[channel][column] * (kHistogramHeight - 4) / highest);
            if (height > 0) {
                canvas.AddLine(x + column, y + kHistogramHeight - 1, x + column,
                               y + kHistogramHeight - height, kChannelColours[channel]);
            }
        }
    }
    return true;
}

void DrawCurves(Canvas& canvas, const CurveTable& curves, int x, int y) {
    canvas.FillRect(x, y, kCurveSize, kCurveSize, kPanel);
    const int last = kCurveSize - 1;
    for (int quarter = 1; quarter < 4; ++quarter) {
        const int at = quarter * last / 4;
        canvas.AddLine(x + at, y, x + at, y + last, kGrid);
        canvas.AddLine(x, y + at, x + last, y + at, kGrid);
    }
    canvas.AddLine(x, y + last, x + last, y, kDiagonal);
    for (int channel = 0; channel < 3; ++channel) {
        int previousX = x;
        int previousY = y + last - curves[0][channel] * last / 255;
        for (int value = 1; value < 256; ++value) {
            const int pointX = x + value * last / 255;
            const int pointY = y + last - curves[value][channel] * last / 255;
            canvas.AddLine(previousX, previousY, pointX, pointY, kChannelColours[channel]);
            previousX = pointX;
            previousY = pointY;
        }
    }
}

}  // namespace

std::optional<ToolError> DrawComparisonSheet(codecs::Picture& before, codecs::Picture& after,
                                             const CurveTable& curves, const std::string& title,
                                             codecs::Picture& sheet) {
    const int width = 4 * kMargin + 2 * kCellWidth + kCurveSize;
    const int height = 2 * kMargin + kTitleHeight + 2 * kLabelHeight + kCellHeight + kMargin +
                       kHistogramHeight;
    Canvas canvas(sheet);
    if (!canvas.Create(width, height, kPaper)) return MakeError(Message::OutOfMemory);

    canvas.Text(kMargin, kMargin, title, kTitleScale, kInk);
    const int labelY = kMargin + kTitleHeight;
    const int pictureY = labelY + kLabelHeight;
    const int beforeX = kMargin;
    const int afterX = 2 * kMargin + kCellWidth;
    const int curveX = 3 * kMargin + 2 * kCellWidth;
    canvas.Text(beforeX, labelY, "Before", kLabelScale, kInk);
    canvas.Text(afterX, labelY, "After", kLabelScale, kInk);
    canvas.Text(curveX, labelY, "Curves", kLabelScale, kInk);

    if (auto failed = PastePicture(canvas, before, beforeX, pictureY)) return failed;
    if (auto failed = PastePicture(canvas, after, afterX, pictureY)) return failed;
    DrawCurves(canvas, curves, curveX, pictureY);

    const int histogramLabelY = pictureY + kCellHeight + kMargin;
    const int histogramY = histogramLabelY + kLabelHeight;
    canvas.Text(beforeX, histogramLabelY, "Histogram before", kLabelScale, kInk);
    canvas.Text(afterX, histogramLabelY, "Histogram after", kLabelScale, kInk);
    if (!DrawHistogram(canvas, before, beforeX, histogramY) ||
        !DrawHistogram(canvas, after, afterX, histogramY)) {
        return MakeError(Message::NoHistogram);
    }
    // The legend under the curves.
    int legendX = curveX;
    const char* const names[3] = {"Red", "Green", "Blue"};
    for (int channel = 0; channel < 3; ++channel) {
        canvas.FillRect(legendX, histogramY + 2, 12, 12, kChannelColours[channel]);
        canvas.Text(legendX + 18, histogramY + 1, names[channel], kLabelScale, kInk);
        legendX += 18 + Canvas::TextWidth(names[channel], kLabelScale) + 14;
    }
    canvas.Text(curveX, histogramY + 28, "Input across,", kLabelScale, kInk);
    canvas.Text(curveX, histogramY + 50, "output up", kLabelScale, kInk);
    return std::nullopt;
}

}  // namespace zuzuviz::cli
