// The sheet's two kinds of plot: a histogram as filled areas over a
// baseline with its value axis, and the curves on a grid.
#ifndef ZUZUVIZ_CLI_SHEETS_SHEET_PLOTS_H
#define ZUZUVIZ_CLI_SHEETS_SHEET_PLOTS_H

#include <cairo.h>

#include "cli/sheets/channels_alike.h"
#include "cli/sheets/sheet_data.h"
#include "cli/sheets/sheet_text.h"

namespace zuzuviz::cli {

struct PlotBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The histogram in `box`, its value labels at 0, 64, 128, 192 and 255
// along the bottom of the box.  The vertical scale is linear, up to the
// highest count in the plot.  With `points`, dashed markers stand at the
// black and white points; one pair for all channels is labelled and the
// values it clips are shaded.
void DrawHistogramPlot(cairo_t* cairo, SheetText& text, const Histogram& histogram, const StretchPoints* points,
                       PlotBox box);

// The curves in `box`: input across, output up, on a grid at the same
// values, with the unchanged diagonal dashed.
void DrawCurvesPlot(cairo_t* cairo, SheetText& text, const Curves& curves, PlotBox box);

// Where the plots put their parts, for the tests that sample a sheet.
PlotBox HistogramArea(PlotBox box);  // the baseline is its bottom edge
PlotBox CurvesArea(PlotBox box);

}  // namespace zuzuviz::cli

#endif
