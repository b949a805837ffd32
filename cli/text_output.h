// Text files (the report page, curve files) written whole through the
// tool's safe output.
#ifndef ZUZUVIZ_CLI_TEXT_OUTPUT_H
#define ZUZUVIZ_CLI_TEXT_OUTPUT_H

#include <optional>
#include <string_view>
#include <string>

#include "cli/tool_messages.h"

namespace zuzuviz::cli {

// Writes `text` to `target` as WriteSafely does: whole or not at all, an
// existing file replaced only with `mayReplace`.
std::optional<ToolError> WriteTextSafely(const std::string& target, std::string_view text, bool mayReplace);

}  // namespace zuzuviz::cli

#endif
