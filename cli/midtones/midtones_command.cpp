// zuzuviz midtones: each channel's midtone placed by hand, or with --auto
// each channel's median placed at a target.
#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "cli/batch/file_batch.h"
#include "cli/command_table.h"
#include "cli/exit_status.h"
#include "cli/help_format.h"
#include "cli/midtones/midtones.h"
#include "cli/options/file_options.h"
#include "cli/options/tone_options.h"

namespace zuzuviz::cli {
namespace {

// The words of a midtone percentage, 0 to 100.
std::optional<std::uint8_t> ParsePercentage(const std::string& text) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    if (value > 100) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// midtones [RED GREEN BLUE] FILE...: the words before the files are the
// percentages unless --auto.
struct MidtoneArguments {
    std::string words[3];  // what stood in the percentages' places
    bool automatic = false;
    AutoMidtoneSettings settings;
    ToneArguments counting;
    std::uint8_t red = 50;
    std::uint8_t green = 50;
    std::uint8_t blue = 50;
};

// Sorts the positional words into percentages and files; throws
// CLI::ValidationError.
void FinishMidtones(MidtoneArguments& arguments, FileSettings& files) {
    std::vector<std::string> words;
    for (const std::string& word : arguments.words) {
        if (!word.empty()) words.push_back(word);
    }
    if (arguments.automatic) {
        // No percentages: what stood in their places are files.
        files.inputs.insert(files.inputs.begin(), words.begin(), words.end());
        FinishToneSettings(arguments.counting, arguments.settings);
    } else {
        if (words.size() < 3) {
            throw CLI::ValidationError("midtones", "give the red, green and blue percentages, or --auto");
        }
        std::uint8_t* const targets[3] = {&arguments.red, &arguments.green, &arguments.blue};
        const char* const names[3] = {"red", "green", "blue"};
        for (int c = 0; c < 3; ++c) {
            const std::optional<std::uint8_t> value = ParsePercentage(words[static_cast<std::size_t>(c)]);
            if (!value) {
                throw CLI::ValidationError(
                    names[c], "expected a percentage from 0 to 100, got '" + words[static_cast<std::size_t>(c)] + "'");
            }
            *targets[c] = *value;
        }
    }
    if (files.inputs.empty()) throw CLI::ValidationError("midtones", "name the files to change");
}

int RunMidtones(const FileSettings& files, MidtoneArguments& arguments, std::ostream& out, std::ostream& err) {
    if (!arguments.automatic) {
        return RunFileCommand(files, ContextOperation([&](codecs::Picture& picture, const JobContext& context) {
                                  return AdjustMidtones(picture, arguments.red, arguments.green, arguments.blue,
                                                        context);
                              }),
                              out, err);
    }
    if (!LoadMask(arguments.counting, files.decode, arguments.settings, err)) return kExitFileFailed;
    return RunFileCommand(files, ContextOperation([&](codecs::Picture& picture, const JobContext& context) {
                              return AutoMidtones(picture, arguments.settings, context);
                          }),
                          out, err);
}

class MidtonesCommand : public Command {
  public:
    const char* Name() const override { return "midtones"; }
    const char* Summary() const override {
        return "place each channel's midtone: below 50 % brightens, above 50 % darkens";
    }

    void Declare(CLI::App& command) override {
        const char* const channelNames[3] = {"red", "green", "blue"};
        for (int c = 0; c < 3; ++c) {
            command
                .add_option(channelNames[c], midtones_.words[c],
                            std::string(channelNames[c]) + " midtone, 0 to 100 per cent (not with --auto)")
                ->type_name("PERCENT");
        }
        CLI::Option* automatic =
            command.add_flag("--auto", midtones_.automatic,
                             "instead, one smooth curve for the whole picture (a gamma from 0.67 to 1.5, the same for "
                             "red, green and blue) that places the median of the three channels counted together at "
                             "--target per cent of the range; a low-key picture (a night, a dark room: a median far "
                             "below its brightest parts) is left nearly as it is. Counted as enhance counts");
        command
            .add_option("--target", midtones_.settings.target, "with --auto: where the median goes, 0 to 100 per cent")
            ->type_name("P")
            ->check(CLI::Range(0.0, 100.0))
            ->needs(automatic)
            ->capture_default_str();
        AddCountingOptions(&command, midtones_.settings, midtones_.counting);
        for (CLI::Option* option : AddedOptions(midtones_.counting)) option->needs(automatic);
        AddFileOptions(&command, files_);
        command.get_option("inputs")->required(false);
        command.footer(
            Footer("  zuzuviz midtones 40 40 40 dark.png -o brighter.png   (below 50: brighter)\n"
                   "  zuzuviz midtones 55 50 45 warm.jpg -o cooler.jpg     (less red, more blue)\n"
                   "  zuzuviz midtones --auto --out-dir balanced scans/*.png\n"
                   "\n"
                   "In each channel the level at PERCENT of 0..255 (PERCENT x 255 / 100, rounded\n"
                   "down) becomes 128; the levels below it spread over 0..127 and those above it\n"
                   "over 128..255. So below 50 the channel grows brighter, above 50 darker."));
    }

    void Finish() override { FinishMidtones(midtones_, files_); }

    int Run(std::ostream& out, std::ostream& err) override { return RunMidtones(files_, midtones_, out, err); }

  private:
    FileSettings files_;
    MidtoneArguments midtones_;
};

}  // namespace

std::unique_ptr<Command> MakeMidtonesCommand() { return std::make_unique<MidtonesCommand>(); }

}  // namespace zuzuviz::cli
