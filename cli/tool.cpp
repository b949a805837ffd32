#include "cli/tool.h"

#include <ostream>

#include "cli/command_line.h"
#include "cli/exit_status.h"

namespace zuzuviz::cli {

int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CommandLine line;
    CLI::App& app = line.App();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error, out, err);  // --help, --version
        err << "zuzuviz: " << error.what() << " (see zuzuviz --help)\n";
        return kExitUsage;
    }
    return line.Chosen() != nullptr ? line.Chosen()->Run(out, err) : kExitUsage;
}

}  // namespace zuzuviz::cli
