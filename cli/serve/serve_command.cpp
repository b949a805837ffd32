// zuzuviz serve: the interactive levels page, on this machine only.
#include <CLI/CLI.hpp>

#include "cli/command_table.h"
#include "cli/help_format.h"
#include "cli/options/batch_options.h"
#include "cli/options/file_options.h"
#include "cli/serve/levels_server.h"

namespace zuzuviz::cli {
namespace {

class ServeCommand : public Command {
  public:
    const char* Name() const override { return "serve"; }
    const char* Summary() const override {
        return "open pictures in an interactive levels page, served on this machine only";
    }

    void Declare(CLI::App& command) override {
        AddInputs(&command, serve_.inputs);
        command.add_option("--port", serve_.port, "listen on this port of 127.0.0.1; 0 picks a free one")
            ->type_name("N")
            ->check(CLI::Range(0, 65535))
            ->capture_default_str();
        AddBatchOptions(&command, serve_.jobs, serve_.decode);
        command.footer(
            Footer("  zuzuviz serve scan.png\n"
                   "  zuzuviz serve --port 8642 roll/*.jpg\n"
                   "\n"
                   "It prints the page's address, http://127.0.0.1:PORT/?token=..., and serves\n"
                   "until Ctrl-C. Only that address opens the page: it carries a random token,\n"
                   "and the server listens on 127.0.0.1 alone. Save writes NAME-levels.EXT beside\n"
                   "each picture (NAME-levels-2.EXT... when taken), Save curve NAME-levels.json\n"
                   "and .cube; nothing is ever written over a file. Camera raw files, which are\n"
                   "only read, save as NAME-levels.png (16 bits, with their EXIF)."));
    }

    int Run(std::ostream& out, std::ostream& err) override { return RunServeCommand(serve_, out, err); }

  private:
    ServeSettings serve_;
};

}  // namespace

std::unique_ptr<Command> MakeServeCommand() { return std::make_unique<ServeCommand>(); }

}  // namespace zuzuviz::cli
