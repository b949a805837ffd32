#include "cli/exit_status.h"

namespace zuzuviz::cli {

const char* const kExitStatusHelp =
    "Exit status:\n"
    "  0    every file was processed\n"
    "  1    at least one file failed (one line each on stderr: zuzuviz: FILE: reason)\n"
    "  2    the command line is wrong\n"
    "  130  interrupted by SIGINT, SIGTERM or SIGHUP: the outputs written by then are\n"
    "       complete, and no partial or temporary file is left\n";

}  // namespace zuzuviz::cli
