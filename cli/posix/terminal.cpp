#include "cli/terminal.h"

#include <unistd.h>

namespace zuzuviz::cli {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace zuzuviz::cli
