// The tool's command line as one object: every command's subcommand with its
// options declared and the help prepared.  The tool parses it; the manual
// pages and the shell completion are written from it, so that all three
// say the same.
#ifndef ZUZUVIZ_CLI_COMMAND_LINE_H
#define ZUZUVIZ_CLI_COMMAND_LINE_H

#include <CLI/CLI.hpp>

#include <memory>
#include <vector>

#include "cli/command.h"

namespace zuzuviz::cli {

class CommandLine {
  public:
    CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    CLI::App& App() { return app_; }
    // The command a parsed line names (finished); null before a parse.
    Command* Chosen() const { return chosen_; }

  private:
    CLI::App app_;
    std::vector<std::unique_ptr<Command>> commands_;
    Command* chosen_ = nullptr;
};

}  // namespace zuzuviz::cli

#endif
