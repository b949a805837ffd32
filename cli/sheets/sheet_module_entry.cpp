// The entry of the sheets' module: the only symbol it exports.
#include "cli/sheets/sheet_drawing.h"
#include "cli/sheets/sheet_module.h"

extern "C" __attribute__((visibility("default"))) const zuzuviz::cli::SheetModule* zuzuviz_sheet_module() {
    static const zuzuviz::cli::SheetModule module{&zuzuviz::cli::DrawSheet};
    return &module;
}
