#include "cli/batch/file_batch.h"

#include <ostream>
#include <utility>
#include <vector>

#include "cli/batch/batch_runner.h"
#include "cli/exit_status.h"
#include "cli/terminal.h"
#include "files/files.h"

namespace zuzuviz::cli {

using codecs::Picture;

JobOutcome FailedJob(const std::string& file, const files::ToolError& error, JobOutcome outcome) {
    if (error.message == files::Message::Interrupted) {
        outcome.status = JobOutcome::Status::Interrupted;  // said once, for the whole batch
        return outcome;
    }
    outcome.status = JobOutcome::Status::Failed;
    outcome.errorLine = files::ErrorLine(file, error);
    return outcome;
}

void AddNoteLines(const std::string& file, const std::vector<std::string>& notes, JobOutcome& outcome) {
    for (const std::string& note : notes) outcome.noteLines.push_back("zuzuviz: " + file + ": " + note);
}

BatchSettings FileBatch(unsigned jobs, std::size_t inputs, const char* doneWord) {
    BatchSettings batch;
    batch.jobs = jobs;
    batch.progressBar = inputs > 1 && StandardErrorIsTerminal();
    batch.doneWord = doneWord;
    return batch;
}

int RunFileCommand(const FileSettings& settings, const PictureOperation& operation, std::ostream& out,
                   std::ostream& err) {
    return RunFileCommand(
        settings, ContextOperation([&](Picture& picture, const JobContext&) { return operation(picture); }), out, err);
}

int RunFileCommand(const FileSettings& settings, const ContextOperation& operation, std::ostream& out,
                   std::ostream& err, const BatchSummary& earlier) {
    std::vector<files::OutputTarget> targets(settings.inputs.size());
    if (!settings.dryRun) {
        if (std::optional<std::string> usage = files::PlanOutputs(settings, targets)) {
            err << "zuzuviz: " << *usage << "\n";
            return kExitUsage;
        }
        if (!settings.outDir.empty()) {
            if (auto failed = files::CreateFolder(settings.outDir)) {
                err << files::ErrorLine(settings.outDir, *failed) << "\n";
                return kExitFileFailed;
            }
        }
    }
    const char* const doneWord = settings.dryRun ? "would be written" : "written";
    const BatchSettings batch = FileBatch(settings.jobs, settings.inputs.size(), doneWord);
    // Each worker decodes into its own area, kept from file to file, and
    // gives each picture's passes the cores the other workers leave.
    std::vector<WorkingArea> areas(BatchWorkers(batch, settings.inputs.size()));
    const auto work = [&](std::size_t index, std::size_t worker) {
        WorkingArea& area = areas[worker];
        const int threads = ThreadsPerPicture(areas.size(), worker);
        const std::string& input = settings.inputs[index];
        const files::OutputTarget& target = targets[index];
        if (target.error) return FailedJob(input, *target.error);
        Picture& picture = area.picture;
        codecs::DecodeOptions decode = settings.decode;
        decode.threads = static_cast<unsigned>(threads);
        if (auto failed = files::ReadPicture(input, decode, picture, area.fileBytes)) {
            return FailedJob(input, *failed);
        }
        if (settings.observer) settings.observer->Read(index, picture);
        JobOutcome outcome;
        outcome.noteLines = files::DamageWarnings(input, picture.info);
        AddNoteLines(input, picture.info.notes, outcome);
        const std::uint64_t pixels = std::uint64_t{picture.Width()} * picture.Height();
        const OperationResult result = operation(picture, JobContext{ThreadsForPicture(threads, pixels), &area});
        if (result.error) return FailedJob(input, *result.error, std::move(outcome));
        if (settings.observer && !result.untouched) settings.observer->Operated(index, picture);
        if (!result.note.empty()) outcome.report = input + ": " + result.note + "\n";
        if (result.untouched) {
            outcome.status = JobOutcome::Status::Untouched;
            return outcome;
        }
        if (settings.dryRun) return outcome;
        std::vector<std::string> written;
        files::EncoderSettings encoder = settings.encoder;
        encoder.threads = static_cast<unsigned>(threads);
        if (auto failed = files::WritePictureSafely(picture, target.path, settings.force || settings.inPlace, encoder,
                                                    &written, &area.fileBytes)) {
            return FailedJob(input, *failed, std::move(outcome));
        }
        AddNoteLines(input, written, outcome);
        if (settings.observer) settings.observer->Written(index, target.path);
        return outcome;
    };
    const auto job = [&](std::size_t index, std::size_t worker) {
        JobOutcome outcome = work(index, worker);
        if (settings.observer) settings.observer->Finished(index, outcome);
        return outcome;
    };
    BatchSummary summary = RunBatch(settings.inputs.size(), WorkerJob(job), batch, out, err);
    summary.failed += earlier.failed;
    summary.total += earlier.failed;
    summary.interrupted = summary.interrupted || earlier.interrupted;
    return FinishBatch(summary, doneWord, err);
}

}  // namespace zuzuviz::cli
