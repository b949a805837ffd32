#include "cli/command_line.h"

#include <zuzuviz/version.h>

#include "cli/command_table.h"
#include "cli/help_format.h"

namespace zuzuviz::cli {

CommandLine::CommandLine()
    : app_(
          "zuzuviz corrects the tonal range of pictures: it stretches them between a "
          "black and a white point found on their histogram, places their midtones, "
          "and turns, mirrors, inverts, resamples and frames them, at 8 or 16 bits.",
          "zuzuviz") {
    app_.require_subcommand(1);
    app_.set_version_flag("--version", "zuzuviz " ZUZUVIZ_VERSION_STRING);
    app_.footer(
        Footer("  zuzuviz demo\n"
               "  zuzuviz enhance scan.png -o scan-enhanced.png\n"
               "  zuzuviz stats scan.png\n"
               "Run 'zuzuviz COMMAND --help' for a command's options."));

    // Every command declares its options; the one the command line names
    // is finished inside the parse, so that its refusals are usage errors.
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        commands_.push_back(kCommandTable[i]());
        Command* command = commands_.back().get();
        CLI::App* subcommand = app_.add_subcommand(command->Name(), command->Summary());
        command->Declare(*subcommand);
        subcommand->callback([this, command] {
            command->Finish();
            chosen_ = command;
        });
    }
    PrepareHelp(app_);
}

}  // namespace zuzuviz::cli
