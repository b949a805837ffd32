// The comparison sheet drawn with Cairo and Pango: the picture before and
// after, side by side over their histograms, and the curves between them,
// under a title in plain words; or, without an after picture, one picture
// with its histogram, the points a stretch would clip at and its curves.
#ifndef ZUZUVIZ_CLI_SHEETS_SHEET_DRAWING_H
#define ZUZUVIZ_CLI_SHEETS_SHEET_DRAWING_H

#include <optional>
#include <string>

#include "cli/sheets/sheet_data.h"
#include "cli/sheets/sheet_problem.h"

namespace zuzuviz::cli {

// Where the panels of a sheet lie, in sheet pixels from its top-left corner.
struct SheetBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct SheetLayout {
    int width = 0;
    int height = 0;
    SheetBox beforeCell;
    SheetBox afterCell;  // empty without an after picture
    SheetBox curves;
    SheetBox beforeHistogram;
    SheetBox afterHistogram;  // empty without an after picture
    SheetBox key;             // the legend and the table of points
};

SheetLayout LayOutSheet(bool withAfter);

// Draws the sheet into `sheet`, replacing what it held.  The pictures are
// read through their views while the call runs and not kept; each is
// checked first (CheckPictureView), so a bad view is a BadPicture, never
// a read outside it.  On failure `sheet` is left empty.
std::optional<SheetProblem> DrawSheet(const SheetContent& content, SheetPixels& sheet);

// Writes the sheet as a PNG file through Cairo (for looking at it; the
// tool writes sheets with its own encoder).
std::optional<SheetProblem> WriteSheetPng(const SheetPixels& sheet, const std::string& path);

}  // namespace zuzuviz::cli

#endif
