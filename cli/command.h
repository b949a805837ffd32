// One command of the tool: it declares its own options on the subcommand
// the tool makes for it, beside the code that runs them, and the table in
// command_table.cpp registers it.
#ifndef ZUZUVIZ_CLI_COMMAND_H
#define ZUZUVIZ_CLI_COMMAND_H

#include <iosfwd>
#include <memory>

namespace CLI {
class App;
}

namespace zuzuviz::cli {

class Command {
  public:
    virtual ~Command() = default;

    // The command's word and the line --help gives it.
    virtual const char* Name() const = 0;
    virtual const char* Summary() const = 0;

    // Declares the options and their checks on `command`, and its help's
    // footer.  The options write into the command's own settings.
    virtual void Declare(CLI::App& command) = 0;

    // Runs as soon as the command line is read whole, before Run: takes the
    // options' texts into the settings, and throws CLI::ValidationError for
    // a command line that does not fit together.
    virtual void Finish() {}

    // Returns the exit status.
    virtual int Run(std::ostream& out, std::ostream& err) = 0;
};

}  // namespace zuzuviz::cli

#endif
