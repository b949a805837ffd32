#include <iostream>

#include "cli/tool.h"
#include "files/files.h"

int main(int argc, char** argv) {
    // From here on Ctrl-C and its kin end a run cleanly instead of at once.
    zuzuviz::files::CatchInterrupts();
    return zuzuviz::cli::RunTool(argc, argv, std::cout, std::cerr);
}
