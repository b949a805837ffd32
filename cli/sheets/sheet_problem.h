// Why a sheet could not be drawn or written, with the words to say so.
#ifndef ZUZUVIZ_CLI_SHEETS_SHEET_PROBLEM_H
#define ZUZUVIZ_CLI_SHEETS_SHEET_PROBLEM_H

#include <string>

namespace zuzuviz::cli {

enum class SheetFault {
    BadPicture,     // a null, empty or inconsistent picture view
    NoFont,         // fontconfig has no font for the sheet's text
    MissingGlyphs,  // the font it has cannot draw the sheet's own labels
    OutOfMemory,
    DrawingFailed,  // Cairo or Pango reported an error
    WriteFailed,
};

struct SheetProblem {
    SheetFault fault;
    std::string message;  // one line, in plain words, naming what was wrong
};

}  // namespace zuzuviz::cli

#endif
