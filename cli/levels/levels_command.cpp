// zuzuviz levels: input levels LO..HI mapped onto output levels, with a
// gamma between, on the channels chosen.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "cli/batch/file_batch.h"
#include "cli/command_table.h"
#include "cli/help_format.h"
#include "cli/levels/levels.h"
#include "cli/options/argument_forms.h"
#include "cli/options/file_options.h"

namespace zuzuviz::cli {
namespace {

// "r", "gb", "rgb"...: each of r, g and b at most once, in any order.
std::optional<LevelsSettings> ParseChannels(const std::string& text) {
    LevelsSettings settings;
    for (bool& chosen : settings.channels) chosen = false;
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        const int channel = c == 'r' ? 0 : c == 'g' ? 1 : c == 'b' ? 2 : -1;
        if (channel < 0 || settings.channels[channel]) return std::nullopt;
        settings.channels[channel] = true;
    }
    return settings;
}

class LevelsCommand : public Command {
  public:
    const char* Name() const override { return "levels"; }
    const char* Summary() const override {
        return "map input levels LO..HI onto output levels, with a gamma between: explicit levels";
    }

    void Declare(CLI::App& command) override {
        command
            .add_option("--input,--input-levels", input_,
                        "the levels that become the output's ends: LO and below go to the "
                        "output's LO, HI and above to its HI (0..255 scale at 16 bits too)")
            ->type_name("LO,HI")
            ->check(FormCheck(ParseLevelPair, "LO,HI from 0 to 255"))
            ->capture_default_str();
        command
            .add_option("--gamma", gamma_,
                        "between the input levels, out = in ^ (1 / G): above 1 brightens the "
                        "midtones, below 1 darkens them; 0.01 to 100")
            ->type_name("G")
            ->check(CLI::Range(0.01, 100.0))
            ->capture_default_str();
        command
            .add_option("--output-levels", output_, "the output's ends (LO above HI inverts; -o names the output file)")
            ->type_name("LO,HI")
            ->check(FormCheck(ParseLevelPair, "LO,HI from 0 to 255"))
            ->capture_default_str();
        command
            .add_option("--channel", channels_,
                        "the channels to change, r, g, b or several (rg, rgb...); the others "
                        "keep their values")
            ->type_name("CHANNELS")
            ->check(FormCheck(ParseChannels, "r, g, b or several of them"))
            ->capture_default_str();
        AddFileOptions(&command, files_);
        command.footer(
            Footer("  zuzuviz levels --input 20,235 scan.png -o scan-levels.png\n"
                   "  zuzuviz levels --input 0,255 --gamma 1.4 dark.jpg -o lighter.jpg\n"
                   "  zuzuviz levels --channel b --input 0,230 --output-levels 10,255 a.png -o b.png\n"
                   "\n"
                   "Each sample v of the channels changed becomes\n"
                   "  OUT_LO + (OUT_HI - OUT_LO) x clamp((v - LO) / (HI - LO), 0, 1) ^ (1 / G),\n"
                   "rounded, as ImageMagick's -level LO,HI,G followed by +level OUT_LO,OUT_HI.\n"
                   "LO, HI, OUT_LO and OUT_HI are on the 0..255 scale at 16 bits as well."));
    }

    void Finish() override {
        levels_ = *ParseChannels(channels_);
        const auto input = *ParseLevelPair(input_);
        const auto output = *ParseLevelPair(output_);
        if (!(input.first < input.second)) throw CLI::ValidationError("--input", "LO must be below HI");
        levels_.levels = zuzuviz_levels{input.first, input.second, gamma_, output.first, output.second};
    }

    int Run(std::ostream& out, std::ostream& err) override {
        return RunFileCommand(files_, ContextOperation([this](codecs::Picture& picture, const JobContext& context) {
                                  return ApplyLevels(picture, levels_, context);
                              }),
                              out, err);
    }

  private:
    FileSettings files_;
    std::string input_ = "0,255";
    std::string output_ = "0,255";
    std::string channels_ = "rgb";
    double gamma_ = 1.0;
    LevelsSettings levels_;
};

}  // namespace

std::unique_ptr<Command> MakeLevelsCommand() { return std::make_unique<LevelsCommand>(); }

}  // namespace zuzuviz::cli
