// The zuzuviz command line: one executable, one subcommand per job.
#ifndef ZUZUVIZ_CLI_TOOL_H
#define ZUZUVIZ_CLI_TOOL_H

#include <iosfwd>

namespace zuzuviz::cli {

// Parses the arguments, runs the command and returns the exit status.
int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace zuzuviz::cli

#endif
