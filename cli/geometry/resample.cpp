// zuzuviz resample: resize pictures by area averaging.
#include <CLI/CLI.hpp>

#include <string>

#include "cli/batch/file_batch.h"
#include "cli/command_table.h"
#include "cli/geometry/geometry.h"
#include "cli/help_format.h"
#include "cli/options/argument_forms.h"
#include "cli/options/file_options.h"

namespace zuzuviz::cli {
namespace {

class ResampleCommand : public Command {
  public:
    const char* Name() const override { return "resample"; }
    const char* Summary() const override { return "resize pictures, averaging the pixels each new one covers"; }

    void Declare(CLI::App& command) override {
        command.add_option("size", size_, "the new size, or the box to fit with --keep-aspect")
            ->required()
            ->type_name("WxH")
            ->check(FormCheck(ParseSize, "WxH"));
        command.add_flag("--keep-aspect", keepAspect_, "fit into WxH keeping the proportions");
        AddFileOptions(&command, files_);
        command.footer(Footer("  zuzuviz resample 800x600 --keep-aspect photo.jpg -o small.jpg"));
    }

    int Run(std::ostream& out, std::ostream& err) override {
        const Size size = *ParseSize(size_);
        return RunFileCommand(
            files_,
            [&](codecs::Picture& picture) { return ResamplePicture(picture, size.width, size.height, keepAspect_); },
            out, err);
    }

  private:
    FileSettings files_;
    std::string size_;
    bool keepAspect_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeResampleCommand() { return std::make_unique<ResampleCommand>(); }

}  // namespace zuzuviz::cli
