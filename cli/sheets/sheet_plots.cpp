#include "cli/sheets/sheet_plots.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zuzuviz::cli {
namespace {

constexpr int kTicks[] = {0, 64, 128, 192, 255};
constexpr double kTickLength = 4;
constexpr double kLabelGap = 3;
const TextStyle kTickStyle{11, false, kQuietInkColour};
const TextStyle kMarkerStyle{11, false, kInkColour};
const TextStyle kAxisStyle{12, false, kQuietInkColour};

// Histogram area: room under the baseline for ticks and their labels, and
// above the tallest bar for the markers' labels.
constexpr double kHistogramLabelRoom = 20;
constexpr double kMarkerLabelRoom = 16;
// Curves area: room left of it and under it for labels and axis names.
constexpr double kCurvesLeftRoom = 50;
constexpr double kCurvesBottomRoom = 38;
constexpr double kCurvesPad = 6;

void SetColour(cairo_t* cairo, const SheetColour& colour, double alpha) {
    cairo_set_source_rgba(cairo, colour.red, colour.green, colour.blue, alpha);
}

void SetColour(cairo_t* cairo, const SheetColour& colour) { SetColour(cairo, colour, colour.alpha); }

// The centre of a pixel column or row, so that 1-pixel lines stay sharp.
double Crisp(double at) { return std::floor(at) + 0.5; }

void Line(cairo_t* cairo, double x0, double y0, double x1, double y1) {
    cairo_move_to(cairo, x0, y0);
    cairo_line_to(cairo, x1, y1);
    cairo_stroke(cairo);
}

void PlotBackground(cairo_t* cairo, PlotBox area) {
    SetColour(cairo, kPlotColour);
    cairo_rectangle(cairo, area.x, area.y, area.width, area.height);
    cairo_fill(cairo);
}

void PlotFrame(cairo_t* cairo, PlotBox area) {
    SetColour(cairo, kFrameColour);
    cairo_set_line_width(cairo, 1);
    cairo_rectangle(cairo, Crisp(area.x) - 1, Crisp(area.y) - 1, std::round(area.width) + 1,
                    std::round(area.height) + 1);
    cairo_stroke(cairo);
}

// A bin's left edge, and the centre of a value's bin, across the area.
double BinEdge(PlotBox area, int bin) { return area.x + bin * area.width / 256.0; }
double BinCentre(PlotBox area, int value) { return area.x + (value + 0.5) * area.width / 256.0; }

// One channel's counts as a stepped outline closed along the baseline.
void HistogramPath(cairo_t* cairo, const ChannelHistogram& counts, double highest, PlotBox area, double room) {
    const double baseline = area.y + area.height;
    cairo_move_to(cairo, area.x, baseline);
    for (int value = 0; value < 256; ++value) {
        const double top = baseline - static_cast<double>(counts[value]) / highest * room;
        cairo_line_to(cairo, BinEdge(area, value), top);
        cairo_line_to(cairo, BinEdge(area, value + 1), top);
    }
    cairo_line_to(cairo, area.x + area.width, baseline);
    cairo_close_path(cairo);
}

void FillHistogram(cairo_t* cairo, const ChannelHistogram& counts, double highest, PlotBox area, double room,
                   const SheetColour& colour) {
    HistogramPath(cairo, counts, highest, area, room);
    SetColour(cairo, colour, kFillAlpha);
    cairo_fill_preserve(cairo);
    SetColour(cairo, colour, kOutlineAlpha);
    cairo_set_line_width(cairo, 1);
    cairo_stroke(cairo);
}

void MarkerLine(cairo_t* cairo, PlotBox area, int value, const SheetColour& colour) {
    const double dashes[] = {4, 3};
    cairo_set_dash(cairo, dashes, 2, 0);
    cairo_set_line_width(cairo, 1.25);
    SetColour(cairo, colour);
    const double x = BinCentre(area, value);
    Line(cairo, x, area.y, x, area.y + area.height);
    cairo_set_dash(cairo, nullptr, 0, 0);
}

// The label beside a marker: outside the kept range when it fits there
// (to the left of the black point, to the right of the white one), so
// that the two never cover each other; inside otherwise.
void MarkerLabel(SheetText& text, PlotBox area, int value, const std::string& label, bool black) {
    const double x = BinCentre(area, value);
    const double width = text.Width(label, kMarkerStyle);
    const double y = area.y + 1;
    const bool fitsOutside = black ? x - kLabelGap - width >= area.x : x + kLabelGap + width <= area.x + area.width;
    const bool toTheLeft = black == fitsOutside;
    if (toTheLeft) {
        text.Draw(label, kMarkerStyle, x - kLabelGap, y, TextAlign::Right);
    } else {
        text.Draw(label, kMarkerStyle, x + kLabelGap, y, TextAlign::Left);
    }
}

void ValueTicks(cairo_t* cairo, SheetText& text, PlotBox area) {
    const double baseline = area.y + area.height;
    SetColour(cairo, kQuietInkColour);
    cairo_set_line_width(cairo, 1);
    for (const int value : kTicks) {
        const double x = Crisp(BinCentre(area, value));
        Line(cairo, x, baseline, x, baseline + kTickLength);
        text.Draw(std::to_string(value), kTickStyle, x, baseline + kTickLength + 1, TextAlign::Centre);
    }
}

}  // namespace

PlotBox HistogramArea(PlotBox box) { return {box.x, box.y, box.width, box.height - kHistogramLabelRoom}; }

PlotBox CurvesArea(PlotBox box) {
    const double side =
        std::floor(std::min(box.width - kCurvesLeftRoom - kCurvesPad, box.height - kCurvesBottomRoom - kCurvesPad));
    return {box.x + kCurvesLeftRoom, box.y + kCurvesPad, side, side};
}

void DrawHistogramPlot(cairo_t* cairo, SheetText& text, const Histogram& histogram, const StretchPoints* points,
                       PlotBox box) {
    const PlotBox area = HistogramArea(box);
    const double baseline = area.y + area.height;
    PlotBackground(cairo, area);

    SetColour(cairo, kGridColour);
    cairo_set_line_width(cairo, 1);
    for (const int value : kTicks) {
        const double x = Crisp(BinCentre(area, value));
        Line(cairo, x, area.y, x, baseline);
    }
    const bool oneForAll = points != nullptr && !points->perChannel;
    if (oneForAll) {
        // The values the stretch clips to 0 and to 255.
        const PointPair pair = points->channels[kRed];
        SetColour(cairo, kClippedColour);
        cairo_rectangle(cairo, area.x, area.y, BinEdge(area, pair.black) - area.x, area.height);
        cairo_rectangle(cairo, BinEdge(area, pair.white + 1), area.y,
                        area.x + area.width - BinEdge(area, pair.white + 1), area.height);
        cairo_fill(cairo);
    }

    const bool alike = ChannelsAlike(histogram);
    std::uint64_t highest = 0;
    for (const ChannelHistogram& counts : histogram) {
        highest = std::max(highest, *std::max_element(counts.begin(), counts.end()));
    }
    if (highest > 0) {
        const double room = area.height - kMarkerLabelRoom;
        if (alike) {
            FillHistogram(cairo, histogram[kRed], static_cast<double>(highest), area, room, kAllChannelsColour);
        } else {
            for (int channel = kRed; channel <= kBlue; ++channel) {
                FillHistogram(cairo, histogram[channel], static_cast<double>(highest), area, room,
                              kChannelColours[channel]);
            }
        }
    }

    if (points != nullptr) {
        if (oneForAll) {
            const PointPair pair = points->channels[kRed];
            MarkerLine(cairo, area, pair.black, kInkColour);
            MarkerLine(cairo, area, pair.white, kInkColour);
            MarkerLabel(text, area, pair.black, "black " + std::to_string(pair.black), true);
            MarkerLabel(text, area, pair.white, "white " + std::to_string(pair.white), false);
        } else {
            for (int channel = kRed; channel <= kBlue; ++channel) {
                MarkerLine(cairo, area, points->channels[channel].black, kChannelColours[channel]);
                MarkerLine(cairo, area, points->channels[channel].white, kChannelColours[channel]);
            }
        }
    }

    PlotFrame(cairo, area);
    SetColour(cairo, kInkColour);
    cairo_set_line_width(cairo, 1);
    Line(cairo, area.x - 1, Crisp(baseline), area.x + area.width + 1, Crisp(baseline));
    ValueTicks(cairo, text, area);
}

void DrawCurvesPlot(cairo_t* cairo, SheetText& text, const Curves& curves, PlotBox box) {
    const PlotBox area = CurvesArea(box);
    const double bottom = area.y + area.height;
    const auto across = [&](int value) { return area.x + value * area.width / 255.0; };
    const auto up = [&](int value) { return bottom - value * area.height / 255.0; };
    PlotBackground(cairo, area);

    SetColour(cairo, kGridColour);
    cairo_set_line_width(cairo, 1);
    for (const int value : kTicks) {
        Line(cairo, Crisp(across(value)), area.y, Crisp(across(value)), bottom);
        Line(cairo, area.x, Crisp(up(value)), area.x + area.width, Crisp(up(value)));
    }
    const double dashes[] = {5, 4};
    cairo_set_dash(cairo, dashes, 2, 0);
    SetColour(cairo, kDiagonalColour);
    Line(cairo, area.x, bottom, area.x + area.width, area.y);
    cairo_set_dash(cairo, nullptr, 0, 0);

    const auto drawCurve = [&](const ChannelCurve& curve, const SheetColour& colour, double width) {
        cairo_move_to(cairo, across(0), up(curve[0]));
        for (int value = 1; value < 256; ++value) cairo_line_to(cairo, across(value), up(curve[value]));
        SetColour(cairo, colour, kOutlineAlpha);
        cairo_set_line_width(cairo, width);
        cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cairo);
    };
    // Clip to the area so that a line along an edge is drawn whole.
    cairo_save(cairo);
    cairo_rectangle(cairo, area.x - 1, area.y - 1, area.width + 2, area.height + 2);
    cairo_clip(cairo);
    if (ChannelsAlike(curves)) {
        drawCurve(curves[kRed], kAllChannelsColour, 2);
    } else {
        for (int channel = kBlue; channel >= kRed; --channel) {
            drawCurve(curves[channel], kChannelColours[channel], 1.6);
        }
    }
    cairo_restore(cairo);
    PlotFrame(cairo, area);

    SetColour(cairo, kQuietInkColour);
    cairo_set_line_width(cairo, 1);
    const double labelHeight = text.LineHeight(kTickStyle);
    for (const int value : kTicks) {
        const double x = Crisp(across(value));
        const double y = Crisp(up(value));
        Line(cairo, x, bottom + 1, x, bottom + 1 + kTickLength);
        Line(cairo, area.x - 1, y, area.x - 1 - kTickLength, y);
        text.Draw(std::to_string(value), kTickStyle, x, bottom + kTickLength + 2, TextAlign::Centre);
        text.Draw(std::to_string(value), kTickStyle, area.x - kTickLength - 4, y - labelHeight / 2, TextAlign::Right);
    }
    text.Draw("Input", kAxisStyle, area.x + area.width / 2, bottom + kTickLength + 4 + labelHeight, TextAlign::Centre);
    text.DrawUpwards("Output", kAxisStyle, box.x + 8, area.y + area.height / 2);
}

}  // namespace zuzuviz::cli
