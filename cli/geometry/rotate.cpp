// zuzuviz rotate: turn pictures clockwise by quarter turns.
#include <CLI/CLI.hpp>

#include "cli/batch/file_batch.h"
#include "cli/command_table.h"
#include "cli/geometry/geometry.h"
#include "cli/help_format.h"
#include "cli/options/file_options.h"

namespace zuzuviz::cli {
namespace {

class RotateCommand : public Command {
  public:
    const char* Name() const override { return "rotate"; }
    const char* Summary() const override { return "turn pictures clockwise"; }

    void Declare(CLI::App& command) override {
        command.add_option("angle", angle_, "90, 180 or 270, clockwise")
            ->required()
            ->type_name("DEGREES")
            ->check(CLI::IsMember({90, 180, 270}));
        AddFileOptions(&command, files_);
        command.footer(
            Footer("  zuzuviz rotate 90 portrait.jpg -o landscape.jpg\n"
                   "  zuzuviz rotate 180 --in-place upside-down/*.png"));
    }

    int Run(std::ostream& out, std::ostream& err) override {
        return RunFileCommand(
            files_, [this](codecs::Picture& picture) { return RotatePicture(picture, angle_); }, out, err);
    }

  private:
    FileSettings files_;
    int angle_ = 90;
};

}  // namespace

std::unique_ptr<Command> MakeRotateCommand() { return std::make_unique<RotateCommand>(); }

}  // namespace zuzuviz::cli
