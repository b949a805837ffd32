// Whether standard error is a terminal (for the progress bar), one source
// per platform (posix/terminal.cpp here).
#ifndef ZUZUVIZ_CLI_TERMINAL_H
#define ZUZUVIZ_CLI_TERMINAL_H

namespace zuzuviz::cli {

bool StandardErrorIsTerminal();

}  // namespace zuzuviz::cli

#endif
