// The tool's exit statuses, listed in every command's --help.
#ifndef ZUZUVIZ_CLI_EXIT_STATUS_H
#define ZUZUVIZ_CLI_EXIT_STATUS_H

namespace zuzuviz::cli {

constexpr int kExitSuccess = 0;
constexpr int kExitFileFailed = 1;     // at least one file failed; each failure said on stderr
constexpr int kExitUsage = 2;          // the command line is wrong
constexpr int kExitInterrupted = 130;  // SIGINT, SIGTERM or SIGHUP ended the run early
extern const char* const kExitStatusHelp;

}  // namespace zuzuviz::cli

#endif
