#include "cli/tone_commands.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>

#include "cli/exit_status.h"
#include "cli/linked_enhance.h"
#include "cli/report_command.h"
#include "cli/toolbox_picture.h"

namespace zuzuviz::cli {
namespace {

std::string Extension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The words of a midtone percentage, 0 to 100.
std::optional<std::uint8_t> ParsePercentage(const std::string& text) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int value = std::stoi(text);
    if (value > 100) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// The tool's line for a curve file that cannot be used.
std::string CurveFileLine(const std::string& path, zuzuviz_status status, const zuzuviz_file_error& error) {
    if (status == ZUZUVIZ_ERR_CURVE_FILE) {
        return files::ErrorLine(
            path, files::MakeError(files::Message::CurveDamaged, {std::to_string(error.line), error.message}));
    }
    if (status == ZUZUVIZ_ERR_IO) {
        return files::ErrorLine(
            path, files::MakeError(files::Message::Unreadable,
                                   {error.message[0] != '\0' ? error.message : zuzuviz_status_text(status)}));
    }
    return files::ErrorLine(path, ToolboxError(status, "reading the curves"));
}

}  // namespace

void AddCurveOptions(CLI::App* command, EnhanceSettings& settings, FileSettings& files, EnhanceArguments& arguments,
                     const std::vector<CLI::Option*>& triage) {
    arguments.curveOption =
        command
            ->add_option("--curve", arguments.curve,
                         "apply the curves saved in FILE (JSON or .cube, by --save-curve or by hand) "
                         "instead of finding points on each picture")
            ->type_name("FILE");
    std::vector<CLI::Option*> analysis = AddedOptions(arguments.tone);
    analysis.insert(analysis.end(), triage.begin(), triage.end());
    for (CLI::Option* option : analysis) arguments.curveOption->excludes(option);
    arguments.saveCurve = command
                              ->add_option("--save-curve", settings.saveCurve,
                                           "save the curves found as JSON (FILE.json) or as a 1D LUT "
                                           "(FILE.cube), for --curve or other programs; one input, "
                                           "or --linked")
                              ->type_name("FILE")
                              ->excludes(arguments.curveOption);
    arguments.linkedOption = command
                                 ->add_flag("--linked", arguments.linked,
                                            "one histogram over all the inputs and one curve for all of them, so that "
                                            "a roll of scans or the frames of a time-lapse keep one look (two passes: "
                                            "each file is read twice)")
                                 ->excludes(arguments.curveOption);
    for (CLI::Option* option : triage) arguments.linkedOption->excludes(option);
    command->add_flag("--dry-run", files.dryRun,
                      "print each picture's points and what would change, and write nothing");
}

void FinishEnhance(const EnhanceArguments& arguments, const FileSettings& files, EnhanceSettings& settings) {
    FinishToneSettings(arguments.tone, settings);
    settings.dryRun = files.dryRun;
    if (files.dryRun && !arguments.report.empty()) throw CLI::ValidationError("--report", "--dry-run writes nothing");
    settings.mayReplaceCurve = files.force;
    if (!settings.saveCurve.empty()) {
        const std::string extension = Extension(settings.saveCurve);
        if (extension != ".json" && extension != ".cube") {
            throw CLI::ValidationError("--save-curve", "name the file FILE.json or FILE.cube");
        }
        if (extension == ".cube" && ModeOf(settings) == ZUZUVIZ_LUMINANCE) {
            throw CLI::ValidationError("--save-curve",
                                       "luminance curves are not a per-channel lookup: save them as FILE.json");
        }
        if (files.dryRun) throw CLI::ValidationError("--save-curve", "--dry-run writes nothing");
        if (files.inputs.size() > 1 && !arguments.linked) {
            throw CLI::ValidationError("--save-curve",
                                       "one file of curves for one input: add --linked for one curve over all");
        }
    }
}

int RunEnhanceCommand(const FileSettings& files, EnhanceSettings& settings, const EnhanceArguments& arguments,
                      std::ostream& out, std::ostream& err) {
    if (!LoadMask(arguments.tone, files.decode, settings, err)) return kExitFileFailed;
    if (!arguments.curve.empty()) {
        zuzuviz_file_error error{};
        zuzuviz_status status = ZUZUVIZ_OK;
        zuzuviz_curves* loaded = zuzuviz_curves_load(arguments.curve.c_str(), ZUZUVIZ_FORMAT_AUTO, &error, &status);
        if (loaded == nullptr) {
            err << CurveFileLine(arguments.curve, status, error) << "\n";
            return kExitFileFailed;
        }
        settings.curves.reset(loaded, zuzuviz_curves_free);
        settings.curvesName = arguments.curve;
    }
    if (arguments.linked) return RunLinkedEnhance(files, settings, out, err);
    const ContextOperation enhance = [&](codecs::Picture& picture, const JobContext& context) {
        return Enhance(picture, settings, context);
    };
    if (!arguments.report.empty()) {
        return RunFileCommandWithReport(files, enhance, TriageOf(settings), arguments.report, files.force, out, err);
    }
    return RunFileCommand(files, enhance, out, err);
}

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

int RunMidtonesCommand(const FileSettings& files, MidtoneArguments& arguments, std::ostream& out, std::ostream& err) {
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

LevelsSettings FinishLevels(const LevelsArguments& arguments) {
    LevelsSettings settings = *ParseChannels(arguments.channels);
    const auto input = *ParseLevelPair(arguments.input);
    const auto output = *ParseLevelPair(arguments.output);
    if (!(input.first < input.second)) throw CLI::ValidationError("--input", "LO must be below HI");
    settings.levels = zuzuviz_levels{input.first, input.second, arguments.gamma, output.first, output.second};
    return settings;
}

}  // namespace zuzuviz::cli
