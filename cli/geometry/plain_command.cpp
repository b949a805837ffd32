#include "cli/geometry/plain_command.h"

#include <CLI/CLI.hpp>

#include "cli/batch/file_batch.h"
#include "cli/help_format.h"
#include "cli/options/file_options.h"

namespace zuzuviz::cli {
namespace {

class PlainCommand : public Command {
  public:
    PlainCommand(const char* name, const char* summary, const char* examples,
                 OperationResult (*operation)(codecs::Picture&))
        : name_(name), summary_(summary), examples_(examples), operation_(operation) {}

    const char* Name() const override { return name_; }
    const char* Summary() const override { return summary_; }

    void Declare(CLI::App& command) override {
        AddFileOptions(&command, files_);
        command.footer(Footer(examples_));
    }

    int Run(std::ostream& out, std::ostream& err) override { return RunFileCommand(files_, operation_, out, err); }

  private:
    const char* name_;
    const char* summary_;
    const char* examples_;
    OperationResult (*operation_)(codecs::Picture&);
    FileSettings files_;
};

}  // namespace

std::unique_ptr<Command> MakePlainCommand(const char* name, const char* summary, const char* examples,
                                          OperationResult (*operation)(codecs::Picture&)) {
    return std::make_unique<PlainCommand>(name, summary, examples, operation);
}

}  // namespace zuzuviz::cli
