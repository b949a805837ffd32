#include "cli/report_command.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/batch_runner.h"
#include "cli/file_commands.h"
#include "cli/picture_files.h"
#include "cli/safe_output.h"

namespace zuzuviz::cli {
namespace {

namespace fs = std::filesystem;

constexpr char kReportTitle[] = "zuzuviz report";

bool IsHtmlName(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".html" || extension == ".htm";
}

// A page that exists is refused before any file is read, so that a long
// batch is not run for nothing; the write checks again.
std::optional<ToolError> CheckPageTarget(const std::string& path, bool force) {
    std::error_code error;
    if (!force && fs::exists(fs::symlink_status(path, error))) return MakeError(Message::OutputExists, {path});
    return std::nullopt;
}

JobOutcome Failed(const std::string& input, const ToolError& error) {
    JobOutcome outcome;
    outcome.status =
        error.message == Message::Interrupted ? JobOutcome::Status::Interrupted : JobOutcome::Status::Failed;
    if (outcome.status == JobOutcome::Status::Failed) outcome.errorLine = ErrorLine(input, error);
    return outcome;
}

int WritePage(const ReportBuilder& builder, const std::string& path, bool force, std::size_t files, std::ostream& out,
              std::ostream& err) {
    if (auto failed = builder.Write(kReportTitle, path, force)) {
        err << ErrorLine(path, *failed) << "\n";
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

}  // namespace

int RunReportCommand(const ReportSettings& settings, std::ostream& out, std::ostream& err) {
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
        if (auto failed = CreateFolder(settings.outDir)) {
            err << ErrorLine(settings.outDir, *failed) << "\n";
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
        if (auto failed = ReadPicture(input, settings.decode, picture)) {
            outcome = Failed(input, *failed);
        } else if (auto unmeasured = builder.Read(index, picture, true)) {
            outcome = Failed(input, *unmeasured);
        }
        // A damaged file read with --accept-damaged is said so.
        const std::vector<std::string> damage = DamageWarnings(input, picture.info);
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

ReportTriage TriageOf(const EnhanceSettings& enhance) {
    ReportTriage triage;
    triage.level = enhance.level;
    triage.perChannel = ModeOf(enhance) == ZUZUVIZ_PER_CHANNEL;
    triage.lowContrast = enhance.onlyLowContrast;
    if (enhance.onlyRangeBelow > 0) triage.lowRange = enhance.onlyRangeBelow;
    return triage;
}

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
