// Failures of the toolbox and of the file layer as Python exceptions:
// each raised with a message that says what was wrong.
#ifndef ZUZUVIZ_PYTHON_ERRORS_H
#define ZUZUVIZ_PYTHON_ERRORS_H

#include <zuzuviz/toolbox.h>

#include <string>

#include "files/messages.h"

namespace zuzuviz::python {

// ValueError for what the caller passed, MemoryError, OSError for curve
// files, RuntimeError for a fault of the library.  `context` leads the
// message when it is not empty.
[[noreturn]] void RaiseStatus(zuzuviz_status status, const std::string& context = {});

// The toolbox's curve-file failure, with the line at fault.
[[noreturn]] void RaiseCurveFileError(zuzuviz_status status, const zuzuviz_file_error& error, const std::string& path);

// A failure of the file layer as the exception Python code
// expects for it (FileNotFoundError, FileExistsError, OSError, ValueError,
// MemoryError), with `message` as its text.
[[noreturn]] void RaiseToolError(const files::ToolError& error, const std::string& message);

[[noreturn]] void RaiseValueError(const std::string& message);
[[noreturn]] void RaiseTypeError(const std::string& message);

}  // namespace zuzuviz::python

#endif
