// Curves told to people and to scripts: the black and white points of
// each channel as a small table (the dry run), and points, options and
// tables as JSON (stats --json).
#ifndef ZUZUVIZ_CLI_TONE_CURVE_REPORT_H
#define ZUZUVIZ_CLI_TONE_CURVE_REPORT_H

#include <zuzuviz/toolbox.h>

#include <string>

#include "cli/tone/picture_curves.h"
#include "cli/tone/tone_settings.h"

namespace zuzuviz::cli {

// A number as people write it: 0.3, 255, 1.45.
std::string Decimal(double value);

// "per-channel, clips 0.2 % and 1.5 %"
std::string DescribeOptions(const zuzuviz_options& options);

// Lines of the points: a column per channel (one "grey" column for grey
// pictures, and "luminance" for the combined points of luminance curves),
// rows for the black point, the white point and the range, at the curves'
// depth.  Every line starts with two spaces and ends with a newline.
std::string PointsTable(const zuzuviz_curves& curves, bool grey);

// "  would change 3412 of 3600 samples (94.8 %)\n"
std::string ChangesLine(const SampleChanges& changes);

// {"mode":..., "clip_black":..., ..., "black_point":{...}, "white_point":{...},
//  "curves":{"red":[...], ...}}: the tables at the curves' depth.
std::string CurvesJson(const zuzuviz_curves& curves);

}  // namespace zuzuviz::cli

#endif
