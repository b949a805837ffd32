// zuzuviz report: a batch contact sheet, one HTML page of what the stretch
// finds and would do in each file; and the same page of what a file
// command did, for enhance --report.
#include "cli/report/report_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/batch/batch_runner.h"
#include "cli/batch/file_batch.h"
#include "cli/command_table.h"
#include "cli/exit_status.h"
#include "cli/help_format.h"
#include "cli/options/batch_options.h"
#include "cli/options/file_options.h"
#include "cli/options/tone_options.h"
#include "files/files.h"

namespace zuzuviz::cli {
namespace {

namespace fs = std::filesystem;

constexpr char kReportTitle[] = "zuzuviz report";

struct ReportSettings {
    std::vector<std::string> inputs;
    std::string outDir;  // the page is DIR/report.html
    std::string output;  // or this file
    bool force = false;
    unsigned jobs = 1;
    codecs::DecodeOptions decode;
    ReportTriage triage;
};

constexpr char kReportPageName[] = "report.html";

bool IsHtmlName(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".html" || extension == ".htm";
}

// A page that exists is refused before any file is read, so that a long
// batch is not run for nothing; the write checks again.
std::optional<files::ToolError> CheckPageTarget(const std::string& path, bool force) {
    std::error_code error;
    if (!force && fs::exists(fs::symlink_status(path, error)))
        return files::MakeError(files::Message::OutputExists, {path});
    return std::nullopt;
}

int WritePage(const ReportBuilder& builder, const std::string& path, bool force, std::size_t files, std::ostream& out,
              std::ostream& err) {
    if (auto failed = builder.Write(kReportTitle, path, force)) {
        err << files::ErrorLine(path, *failed) << "\n";
        return kExitFileFailed;
    }
    out << "wrote " << path << "  (" << files << (files == 1 ? " file)\n" : " files)\n");
    return kExitSuccess;
}

// The report's side of a file command's batch.
class ReportObserver : public FileObserver {
  public:
    explicit ReportObserver(ReportBuilder& builder) : builder_(builder) {}
    void Read(std::size_t index, codecs::Picture& picture) override {
        // A report that cannot measure a file leaves its cells empty; the
        // command's own work goes on.
        (void)builder_.Read(index, picture, false);
    }
    void Operated(std::size_t index, const codecs::Picture& picture) override { builder_.Operated(index, picture); }
    void Finished(std::size_t index, const JobOutcome& outcome) override {
        builder_.Finished(index, outcome, "written");
    }
    void Written(std::size_t index, const std::string& path) override { builder_.Written(index, path); }

  private:
    ReportBuilder& builder_;
};

int RunReport(const ReportSettings& settings, std::ostream& out, std::ostream& err) {
    if (settings.outDir.empty() == settings.output.empty()) {
        err << "zuzuviz: name the page: --out-dir DIR (for DIR/" << kReportPageName << ") or -o FILE.html\n";
        return kExitUsage;
    }
    if (!settings.output.empty() && !IsHtmlName(settings.output)) {
        err << "zuzuviz: the report is an HTML page: name it FILE.html\n";
        return kExitUsage;
    }
    std::string path = settings.output;
    if (!settings.outDir.empty()) {
        if (auto failed = files::CreateFolder(settings.outDir)) {
            err << files::ErrorLine(settings.outDir, *failed) << "\n";
            return kExitFileFailed;
        }
        path = (fs::path(settings.outDir) / kReportPageName).string();
    }
    if (auto failed = CheckPageTarget(path, settings.force)) {
        err << "zuzuviz: " << failed->reason << "\n";
        return kExitFileFailed;
    }

    ReportBuilder builder(settings.inputs, settings.triage);
    const auto job = [&](std::size_t index) {
        const std::string& input = settings.inputs[index];
        JobOutcome outcome;
        codecs::Picture picture;
        if (auto failed = files::ReadPicture(input, settings.decode, picture)) {
            outcome = FailedJob(input, *failed);
        } else if (auto unmeasured = builder.Read(index, picture, true)) {
            outcome = FailedJob(input, *unmeasured);
        }
        // A damaged file read with --accept-damaged is said so.
        const std::vector<std::string> damage = files::DamageWarnings(input, picture.info);
        outcome.noteLines.insert(outcome.noteLines.begin(), damage.begin(), damage.end());
        builder.Finished(index, outcome, "");
        return outcome;
    };
    const BatchSummary summary =
        RunBatch(settings.inputs.size(), job, FileBatch(settings.jobs, settings.inputs.size(), "measured"), out, err);
    if (summary.interrupted) return FinishBatch(summary, "measured", err);
    const int written = WritePage(builder, path, settings.force, settings.inputs.size(), out, err);
    const int status = FinishBatch(summary, "measured", err);
    return written != kExitSuccess ? written : status;
}

class ReportCommand : public Command {
  public:
    const char* Name() const override { return "report"; }
    const char* Summary() const override {
        return "write one HTML page of a batch: each picture before and after the stretch, its "
               "histogram, black and white points, range and verdict";
    }

    void Declare(CLI::App& command) override {
        AddInputs(&command, report_.inputs);
        command.add_option("--out-dir", report_.outDir, "write the page as DIR/report.html (made if missing)")
            ->type_name("DIR");
        command.add_option("-o,--output", report_.output, "write the page to this file instead")
            ->type_name("FILE.html");
        AddLevelOption(&command, report_.triage.level,
                       "find the points clipping N x 0.1 % of the pixels at each end, N from 1 to 20");
        AddPerChannelOption(&command, report_.triage.perChannel, "find the points for red, green and blue separately");
        AddRangeBelowOption(&command, rangeBelow_,
                            "call a picture \"low range\" when its black-to-white range is under N "
                            "levels, as enhance --only-range-below N sorts it; N from 1 to 256")
            ->default_str(std::to_string(kDefaultLowRange));
        AddLowContrastOption(&command, report_.triage.lowContrast,
                             "call a picture \"low contrast\" by the library's test instead, as enhance "
                             "--only-low-contrast sorts it");
        command
            .add_option("--borders", borders_,
                        "auto: leave uniform frame bars at the edges out of the count, and say so; "
                        "keep: count every pixel")
            ->type_name("keep|auto")
            ->check(CLI::IsMember({"keep", "auto"}))
            ->capture_default_str();
        command.add_flag("-f,--force", report_.force, "replace the page if it exists");
        AddBatchOptions(&command, report_.jobs, report_.decode);
        command.footer(
            Footer("  zuzuviz report --out-dir scans-report scans/*.png\n"
                   "  zuzuviz report --only-range-below 160 -o roll.html roll/*.jpg"));
    }

    void Finish() override {
        if (rangeBelow_ > 0) report_.triage.lowRange = rangeBelow_;
        report_.triage.detectBorders = borders_ == "auto";
    }

    int Run(std::ostream& out, std::ostream& err) override { return RunReport(report_, out, err); }

  private:
    ReportSettings report_;
    std::uint16_t rangeBelow_ = 0;
    std::string borders_ = "auto";
};

}  // namespace

std::unique_ptr<Command> MakeReportCommand() { return std::make_unique<ReportCommand>(); }

int RunFileCommandWithReport(FileSettings files, const ContextOperation& operation, const ReportTriage& triage,
                             const std::string& reportPath, bool force, std::ostream& out, std::ostream& err) {
    if (!IsHtmlName(reportPath)) {
        err << "zuzuviz: --report writes an HTML page: name it FILE.html\n";
        return kExitUsage;
    }
    if (auto failed = CheckPageTarget(reportPath, force)) {
        err << "zuzuviz: " << failed->reason << "\n";
        return kExitFileFailed;
    }
    ReportBuilder builder(files.inputs, triage);
    ReportObserver observer(builder);
    files.observer = &observer;
    const int status = RunFileCommand(files, operation, out, err);
    if (status == kExitUsage || status == kExitInterrupted) return status;
    const int written = WritePage(builder, reportPath, force, files.inputs.size(), out, err);
    return written != kExitSuccess ? written : status;
}

}  // namespace zuzuviz::cli
