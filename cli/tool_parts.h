// The parts of the tool kept out of its own executable, so that a command
// that neither draws nor serves loads none of their libraries: the sheets'
// drawing (Cairo, Pango) is a module loaded the first time a sheet is
// drawn, the levels server (HTTP, TLS) an executable of its own that
// `zuzuviz serve` hands over to.  Each is found by codecs::FindPart
// (codecs/format_modules.h) as the codec modules of HEIF, JPEG XL and
// camera raw are: beside the running tool (a build tree), then where an
// installation puts it.
#ifndef ZUZUVIZ_CLI_TOOL_PARTS_H
#define ZUZUVIZ_CLI_TOOL_PARTS_H

namespace zuzuviz::cli {

constexpr char kSheetModuleName[] = "zuzuviz-sheets.so";
constexpr char kServerProgramName[] = "zuzuviz-serve";

}  // namespace zuzuviz::cli

#endif
