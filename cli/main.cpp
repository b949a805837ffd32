#include <iostream>

#include "cli/command_line.h"
#include "cli/system.h"

int main(int argc, char** argv) {
    // From here on Ctrl-C and its kin end a run cleanly instead of at once.
    zuzuviz::cli::CatchInterrupts();
    return zuzuviz::cli::RunTool(argc, argv, std::cout, std::cerr);
}
