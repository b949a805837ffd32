// Writing an output so that nothing is lost and nothing is left behind:
// the file is written whole to a temporary file in the target's folder
// (an unnamed one where the file system allows, which even a killed
// process cannot leave behind) and then put into place, so the target is
// either untouched or complete; an existing file is replaced only when
// the caller allows it.
#ifndef ZUZUVIZ_CLI_SAFE_OUTPUT_H
#define ZUZUVIZ_CLI_SAFE_OUTPUT_H

#include <functional>
#include <optional>
#include <string>

#include "cli/tool_messages.h"

namespace zuzuviz::cli {

// Writes the whole file at the temporary path it is given, opening it
// anew (the path may be the system's name for an unnamed file).
using FileWriter = std::function<std::optional<ToolError>(const std::string& temporaryPath)>;

// `mayReplace`: replace an existing target (atomically, keeping its
// permissions); otherwise an existing target is an OutputExists error, also
// when it appears while the file is being written.  The temporary file is
// removed on every failure, and abandoned with an Interrupted error when
// an interrupt came before the file was put into place.  A full disk is
// DiskFull (or QuotaExceeded), naming the target.
std::optional<ToolError> WriteSafely(const std::string& target, bool mayReplace, const FileWriter& write);

// Makes `folder` and its missing parents; FolderNotCreated with the
// system's reason when that fails.
std::optional<ToolError> CreateFolder(const std::string& folder);

// Whether two paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace zuzuviz::cli

#endif
