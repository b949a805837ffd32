// zuzuviz equalize: contrast-limited adaptive histogram equalisation of
// each picture's lightness, its colours kept.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <utility>

#include "cli/batch/file_batch.h"
#include "cli/command_table.h"
#include "cli/help_format.h"
#include "cli/options/argument_forms.h"
#include "cli/options/file_options.h"
#include "cli/tone/toolbox_picture.h"

namespace zuzuviz::cli {
namespace {

constexpr std::int32_t kMaxTiles = 64;

// "8x8": tiles across and down, 1 to 64 each.
std::optional<std::pair<std::int32_t, std::int32_t>> ParseTiles(const std::string& text) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size() || text.size() > 5) return std::nullopt;
    const std::string across = text.substr(0, x), down = text.substr(x + 1);
    if (across.find_first_not_of("0123456789") != std::string::npos ||
        down.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int a = std::stoi(across), d = std::stoi(down);
    if (a < 1 || a > kMaxTiles || d < 1 || d > kMaxTiles) return std::nullopt;
    return std::make_pair(a, d);
}

struct EqualizeSettings {
    std::string tiles = "8x8";
    double clipLimit = 2.0;
};

OperationResult Equalize(codecs::Picture& picture, const EqualizeSettings& settings, const JobContext& context) {
    const auto tiles = *ParseTiles(settings.tiles);
    zuzuviz_image image = ToolboxImage(picture);
    const zuzuviz_status status =
        zuzuviz_equalize(&image, tiles.first, tiles.second, settings.clipLimit, context.threads);
    if (status != ZUZUVIZ_OK) return Failed(ToolboxError(status, "the equalisation"));
    return OperationResult{};
}

class EqualizeCommand : public Command {
  public:
    const char* Name() const override { return "equalize"; }
    const char* Summary() const override {
        return "bring out detail: adaptive, contrast-limited equalisation of the lightness";
    }

    void Declare(CLI::App& command) override {
        command
            .add_option("--tiles", settings_.tiles,
                        "cut the picture into AxD tiles, each equalised on its own histogram and blended "
                        "with its neighbours (1 to 64 each way, at most the picture's size)")
            ->type_name("AxD")
            ->check(FormCheck(ParseTiles, "AxD, 1 to 64 each"))
            ->capture_default_str();
        command
            .add_option("--clip-limit", settings_.clipLimit,
                        "how far a tile's contrast may be raised: no level of its histogram keeps more "
                        "than L times an even share (as OpenCV's CLAHE counts it); 0 for no limit")
            ->type_name("L")
            ->check(CLI::Range(0.0, 1000.0))
            ->capture_default_str();
        AddFileOptions(&command, files_);
        command.footer(
            Footer("  zuzuviz equalize foggy.jpg -o clearer.jpg\n"
                   "  zuzuviz equalize --tiles 4x4 --clip-limit 1.5 --out-dir clearer scans/*.png\n"
                   "\n"
                   "The lightness is CIE L*, the samples taken as sRGB; each pixel's colour keeps its\n"
                   "hue and, where it can, its saturation. 16-bit pictures stay 16-bit."));
    }

    int Run(std::ostream& out, std::ostream& err) override {
        return RunFileCommand(files_, ContextOperation([&](codecs::Picture& picture, const JobContext& context) {
                                  return Equalize(picture, settings_, context);
                              }),
                              out, err);
    }

  private:
    FileSettings files_;
    EqualizeSettings settings_;
};

}  // namespace

std::unique_ptr<Command> MakeEqualizeCommand() { return std::make_unique<EqualizeCommand>(); }

}  // namespace zuzuviz::cli
