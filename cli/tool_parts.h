// The parts of the tool kept out of its own executable, so that a command
// that neither draws nor serves loads none of their libraries: the sheets'
// drawing (Cairo, Pango) is a module loaded the first time a sheet is
// drawn, the levels server (HTTP, TLS) an executable of its own that
// `zuzuviz serve` hands over to.  Each is looked for beside the running
// tool (a build tree), then where an installation puts it.  The codecs of
// HEIF, JPEG XL and camera raw are modules found the same way, by the codec
// layer itself (codecs/format_modules.h).
#ifndef ZUZUVIZ_CLI_TOOL_PARTS_H
#define ZUZUVIZ_CLI_TOOL_PARTS_H

#include <string>

namespace zuzuviz::cli {

constexpr char kSheetModuleName[] = "zuzuviz-sheets.so";
constexpr char kServerProgramName[] = "zuzuviz-serve";

// The path of the part `name`, or an empty string with `why` said when it
// is in neither place.
std::string FindToolPart(const char* name, std::string& why);

}  // namespace zuzuviz::cli

#endif
