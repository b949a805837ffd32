// A histogram small enough for a table cell, as inline SVG: one filled
// area per channel (or one where the channels are alike) and the black
// and white points as lines.
#ifndef ZUZUVIZ_CLI_REPORT_HISTOGRAM_SPARKLINE_H
#define ZUZUVIZ_CLI_REPORT_HISTOGRAM_SPARKLINE_H

#include <string>

#include "cli/sheets/sheet_data.h"

namespace zuzuviz::cli {

// An <svg> element built from numbers only; `points` may be null.
std::string HistogramSparkline(const Histogram& histogram, const StretchPoints* points);

}  // namespace zuzuviz::cli

#endif
