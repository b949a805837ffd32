// zuzuviz enhance: the stretch between the black and white points of each
// picture's histogram, or of one histogram over all (--linked), or of
// curves saved before (--curve); with a dry run, a triage and a report.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/batch/file_batch.h"
#include "cli/command_table.h"
#include "cli/enhance/enhance.h"
#include "cli/enhance/linked_enhance.h"
#include "cli/exit_status.h"
#include "cli/help_format.h"
#include "cli/options/file_options.h"
#include "cli/options/tone_options.h"
#include "cli/report/report_command.h"
#include "cli/tone/toolbox_picture.h"

namespace zuzuviz::cli {
namespace {

struct EnhanceArguments {
    ToneArguments tone;
    std::string curve;   // --curve FILE
    std::string report;  // --report FILE.html
    bool linked = false;
    CLI::Option* curveOption = nullptr;
    CLI::Option* saveCurve = nullptr;
    CLI::Option* linkedOption = nullptr;
};

std::string Extension(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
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

// --curve, --save-curve, --linked and --dry-run; call after the point,
// shape and counting options and the triage flags, which --curve excludes.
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

// Throws CLI::ValidationError for options that do not fit together.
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

// The verdicts of `enhance --report` follow enhance's own triage; without
// one, the photographic range rule at its default sorts the page.
ReportTriage TriageOf(const EnhanceSettings& enhance) {
    ReportTriage triage;
    triage.level = enhance.level;
    triage.perChannel = ModeOf(enhance) == ZUZUVIZ_PER_CHANNEL;
    triage.lowContrast = enhance.onlyLowContrast;
    if (enhance.onlyRangeBelow > 0) triage.lowRange = enhance.onlyRangeBelow;
    triage.detectBorders = enhance.detectBorders;
    return triage;
}

// Loads the mask and the curve file, then runs the batch, linked or not.
int RunEnhance(const FileSettings& files, EnhanceSettings& settings, const EnhanceArguments& arguments,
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

class EnhanceCommand : public Command {
  public:
    const char* Name() const override { return "enhance"; }
    const char* Summary() const override { return "stretch between the black and white points of the histogram"; }

    void Declare(CLI::App& command) override {
        AddPointOptions(&command, enhance_, arguments_.tone);
        AddShapeOptions(&command, enhance_, arguments_.tone);
        AddCountingOptions(&command, enhance_, arguments_.tone);
        CLI::Option* onlyLowContrast =
            AddLowContrastOption(&command, enhance_.onlyLowContrast,
                                 "enhance only pictures that the library's test calls low in contrast: "
                                 "in red, green or blue, fewer than 10 levels each hold more than "
                                 "1/2550 of the pixels, or the levels that cut off 0.7 % of the pixels "
                                 "at each end lie less than 10 apart; leave the others untouched. Kept "
                                 "for old scripts: it finds a washed-out photo fine and a clean "
                                 "black-and-white page low in contrast, so sort photographs with "
                                 "--only-range-below");
        CLI::Option* onlyRangeBelow =
            AddRangeBelowOption(&command, enhance_.onlyRangeBelow,
                                "enhance only pictures whose black-to-white range is under N levels "
                                "(the white point minus the black point at --level, the three "
                                "channels counted together; with --per-channel the smallest of the "
                                "three channels' ranges); leave the others untouched. N from 1 to 256");
        AddCurveOptions(&command, enhance_, files_, arguments_, {onlyLowContrast, onlyRangeBelow});
        command
            .add_option("--report", arguments_.report,
                        "also write an HTML page of the batch: each file before and after, its "
                        "histogram, points, range and verdict, and any error")
            ->type_name("FILE.html")
            ->excludes(arguments_.linkedOption);
        AddFileOptions(&command, files_);
        command.footer(
            Footer("  zuzuviz enhance photo.jpg -o photo-enhanced.jpg\n"
                   "  zuzuviz enhance --level 10 --per-channel scan.png -o scan-fixed.png\n"
                   "  zuzuviz enhance --clip-white 1.5 --mode luminance dull.png -o bright.png\n"
                   "  zuzuviz enhance --roi 40,40,800,600 framed.bmp -o framed-fixed.bmp\n"
                   "  zuzuviz enhance --linked --save-curve roll.json --out-dir fixed roll/*.png\n"
                   "  zuzuviz enhance --curve roll.json --out-dir fixed more/*.png\n"
                   "  zuzuviz enhance --dry-run --per-channel scans/*.png\n"
                   "  zuzuviz enhance --only-range-below 200 --out-dir fixed photos/*.jpg"));
    }

    void Finish() override { FinishEnhance(arguments_, files_, enhance_); }

    int Run(std::ostream& out, std::ostream& err) override {
        return RunEnhance(files_, enhance_, arguments_, out, err);
    }

  private:
    FileSettings files_;
    EnhanceSettings enhance_;
    EnhanceArguments arguments_;
};

}  // namespace

std::unique_ptr<Command> MakeEnhanceCommand() { return std::make_unique<EnhanceCommand>(); }

}  // namespace zuzuviz::cli
