// The sheets' drawing as a module of its own (see cli/tool_parts.h): what
// the module offers, and the tool's way to it.
#ifndef ZUZUVIZ_CLI_SHEETS_SHEET_MODULE_H
#define ZUZUVIZ_CLI_SHEETS_SHEET_MODULE_H

#include <optional>

#include "cli/sheets/sheet_data.h"
#include "cli/sheets/sheet_problem.h"

namespace zuzuviz::cli {

// What the module's entry, extern "C" kSheetModuleEntry(), answers.  The
// module and the tool are built together, so they agree on these types.
struct SheetModule {
    std::optional<SheetProblem> (*drawSheet)(const SheetContent& content, SheetPixels& sheet);
};
constexpr char kSheetModuleEntry[] = "zuzuviz_sheet_module";

// DrawSheet (cli/sheets/sheet_drawing.h) through the module, loaded on the
// first call; a module that cannot be loaded is a DrawingFailed saying why.
std::optional<SheetProblem> DrawSheetOnDemand(const SheetContent& content, SheetPixels& sheet);

}  // namespace zuzuviz::cli

#endif
