// zuzuviz thumbnail: pictures of an exact size, fitted, filled or
// stretched, on a background and in a frame.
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

codecs::Rgb8 ToRgb8(std::uint32_t colour) {
    return codecs::Rgb8{static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
                        static_cast<std::uint8_t>(colour)};
}

class ThumbnailCommand : public Command {
  public:
    const char* Name() const override { return "thumbnail"; }
    const char* Summary() const override {
        return "make pictures of an exact size: scaled to fit inside it by default";
    }

    void Declare(CLI::App& command) override {
        command.add_option("size", size_, "the thumbnail's size")
            ->required()
            ->type_name("WxH")
            ->check(FormCheck(ParseSize, "WxH"));
        CLI::Option* fillOption = command.add_flag(
            "--fill", fill_, "scale to cover the whole size, keeping the proportions, and crop what sticks out");
        CLI::Option* stretchOption =
            command.add_flag("--stretch", stretch_, "scale to exactly WxH, distorting the proportions");
        command
            .add_flag("--fit", fit_,
                      "scale to fit inside WxH keeping the proportions, centred on the "
                      "background (the default; kept for old scripts)")
            ->excludes(fillOption)
            ->excludes(stretchOption);
        fillOption->excludes(stretchOption);
        command.add_flag("--center", centre_, "accepted for old scripts and ignored: the picture is always centred");
        command
            .add_option("--frame", frame_,
                        "draw a frame of WIDTH pixels around the picture, in COLOR "
                        "(black if not given)")
            ->type_name("WIDTH[:COLOR]")
            ->check(FormCheck(ParseFrame, "WIDTH[:COLOR]"));
        command
            .add_option("--background", background_,
                        "the colour around the fitted picture and under its transparent parts")
            ->type_name("COLOR")
            ->check(FormCheck(ParseColour, "a CSS colour name, #rgb or #rrggbb"))
            ->capture_default_str();
        AddFileOptions(&command, files_);
        command.footer(
            Footer("  zuzuviz thumbnail 160x160 photo.jpg -o thumb.png\n"
                   "  zuzuviz thumbnail 200x200 --fill --frame 3:#404040 --out-dir thumbs *.jpg\n"
                   "  zuzuviz thumbnail 64x64 --stretch --background black icon.png -o icon64.png\n"
                   "\n"
                   "Colours (COLOR): #rgb, #rrggbb, or one of the 148 CSS colour names in any case\n"
                   "(rebeccapurple, SlateGray...), as listed in the named-colour table of the CSS\n"
                   "Color Module: https://www.w3.org/TR/css-color-4/#named-colors"));
    }

    void Finish() override {
        const Size size = *ParseSize(size_);
        thumbnail_.width = static_cast<std::uint32_t>(size.width);
        thumbnail_.height = static_cast<std::uint32_t>(size.height);
        thumbnail_.fit = fill_      ? codecs::ThumbnailFit::Fill
                         : stretch_ ? codecs::ThumbnailFit::Stretch
                                    : codecs::ThumbnailFit::Fit;
        if (!frame_.empty()) {
            const Frame parsed = *ParseFrame(frame_);
            thumbnail_.frameWidth = static_cast<std::uint32_t>(parsed.width);
            thumbnail_.frameColour = ToRgb8(parsed.colour);
            if (2 * parsed.width >= size.width || 2 * parsed.width >= size.height) {
                throw CLI::ValidationError(
                    "--frame", "a frame of " + std::to_string(parsed.width) + " pixels leaves no room in " + size_);
            }
        }
        thumbnail_.background = ToRgb8(*ParseColour(background_));
    }

    int Run(std::ostream& out, std::ostream& err) override {
        return RunFileCommand(
            files_, [this](codecs::Picture& picture) { return MakeThumbnail(picture, thumbnail_); }, out, err);
    }

  private:
    FileSettings files_;
    codecs::ThumbnailSettings thumbnail_;
    std::string size_;
    std::string frame_;
    std::string background_ = "white";
    bool fill_ = false;
    bool stretch_ = false;
    bool fit_ = false;
    bool centre_ = false;
};

}  // namespace

std::unique_ptr<Command> MakeThumbnailCommand() { return std::make_unique<ThumbnailCommand>(); }

}  // namespace zuzuviz::cli
