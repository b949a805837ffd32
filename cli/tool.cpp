#include "cli/tool.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <vector>

#include "cli/command_table.h"
#include "cli/exit_status.h"
#include "cli/help_format.h"

namespace zuzuviz::cli {

int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "zuzuviz corrects the tonal range of pictures: it stretches them between a "
        "black and a white point found on their histogram, places their midtones, "
        "and turns, mirrors, inverts, resamples and frames them, at 8 or 16 bits.",
        "zuzuviz"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "zuzuviz " ZUZUVIZ_VERSION);
    app.footer(
        Footer("  zuzuviz demo\n"
               "  zuzuviz enhance scan.png -o scan-enhanced.png\n"
               "  zuzuviz stats scan.png\n"
               "Run 'zuzuviz COMMAND --help' for a command's options."));

    // Every command declares its options; the one the command line names
    // is finished inside the parse, so that its refusals are usage errors.
    std::vector<std::unique_ptr<Command>> commands;
    Command* chosen = nullptr;
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        commands.push_back(kCommandTable[i]());
        Command* command = commands.back().get();
        CLI::App* subcommand = app.add_subcommand(command->Name(), command->Summary());
        command->Declare(*subcommand);
        subcommand->callback([command, &chosen] {
            command->Finish();
            chosen = command;
        });
    }

    PrepareHelp(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error, out, err);  // --help, --version
        err << "zuzuviz: " << error.what() << " (see zuzuviz --help)\n";
        return kExitUsage;
    }
    return chosen != nullptr ? chosen->Run(out, err) : kExitUsage;
}

}  // namespace zuzuviz::cli
