#include "cli/file_commands.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/batch_runner.h"
#include "cli/safe_output.h"
#include "cli/sample_picture.h"
#include "cli/system.h"
#include "cli/tone_report.h"
#include "cli/tone_sheets.h"

namespace zuzuviz::cli {
namespace {

namespace fs = std::filesystem;
using codecs::FileFormat;
using codecs::Picture;

constexpr int kHistogramColumns = 64;

JobOutcome Failure(const std::string& file, const ToolError& error, JobOutcome outcome = JobOutcome()) {
    if (error.message == Message::Interrupted) {
        outcome.status = JobOutcome::Status::Interrupted;  // said once, for the whole batch
        return outcome;
    }
    outcome.status = JobOutcome::Status::Failed;
    outcome.errorLine = ErrorLine(file, error);
    return outcome;
}

// What the decoder or the encoder noted about a file, one line each.
void AddNoteLines(const std::string& file, const std::vector<std::string>& notes, JobOutcome& outcome) {
    for (const std::string& note : notes) outcome.noteLines.push_back("zuzuviz: " + file + ": " + note);
}

}  // namespace

std::optional<ToolError> WritePictureSafely(const Picture& picture, const std::string& path, bool mayReplace,
                                            const EncoderSettings& encoder, std::vector<std::string>* notes,
                                            codecs::ByteBuffer* encoded) {
    const std::optional<FileFormat> format = FormatOfName(path);
    if (!format) return MakeError(Message::UnknownFormat, {path});
    return WriteSafely(path, mayReplace, [&](const std::string& temporary) {
        if (encoded == nullptr) return WritePicture(picture, *format, temporary, path, encoder, notes);
        return WritePicture(picture, *format, temporary, path, encoder, *encoded, notes);
    });
}

BatchSettings FileBatch(unsigned jobs, std::size_t inputs, const char* doneWord) {
    BatchSettings batch;
    batch.jobs = jobs;
    batch.progressBar = inputs > 1 && StandardErrorIsTerminal();
    batch.doneWord = doneWord;
    return batch;
}

std::optional<std::string> PlanOutputs(const FileSettings& settings, std::vector<OutputTarget>& targets) {
    const int destinations =
        (!settings.output.empty() ? 1 : 0) + (!settings.outDir.empty() ? 1 : 0) + (settings.inPlace ? 1 : 0);
    if (destinations == 0) return std::string("name an output: -o FILE, --out-dir DIR or --in-place");
    if (destinations > 1) return std::string("-o, --out-dir and --in-place exclude each other");
    if (!settings.output.empty() && settings.inputs.size() != 1) {
        return std::string("-o names one output: use --out-dir DIR for several inputs");
    }
    if (!settings.format.empty() && settings.outDir.empty()) {
        return std::string("--format goes with --out-dir");
    }
    std::string formatExtension;
    if (!settings.format.empty()) {
        const std::optional<FileFormat> format = FormatOfName("x." + settings.format);
        if (!format) return "unknown format '" + settings.format + "': use bmp, png, jpg, tif or webp";
        formatExtension = FormatExtension(*format);
    }
    targets.clear();
    std::map<std::string, std::size_t> claimed;  // output path -> first input
    for (std::size_t i = 0; i < settings.inputs.size(); ++i) {
        const std::string& input = settings.inputs[i];
        OutputTarget target;
        if (settings.inPlace) {
            target.path = input;
        } else if (!settings.output.empty()) {
            target.path = settings.output;
        } else {
            fs::path name = fs::path(input).filename();
            if (!formatExtension.empty()) name.replace_extension(formatExtension);
            target.path = (fs::path(settings.outDir) / name).string();
        }

        std::error_code error;
        const std::string key = fs::weakly_canonical(target.path, error).string();
        if (!FormatOfName(target.path)) {
            target.error = MakeError(Message::UnknownFormat, {target.path});
        } else if (!settings.inPlace && SameFile(input, target.path)) {
            target.error = MakeError(Message::OutputIsInput, {target.path});
        } else if (claimed.count(key) != 0) {
            target.error = MakeError(Message::OutputClash, {target.path, settings.inputs[claimed[key]]});
        } else if (!settings.inPlace && !settings.force && fs::exists(fs::symlink_status(target.path, error))) {
            target.error = MakeError(Message::OutputExists, {target.path});
        }
        claimed.emplace(key, i);
        targets.push_back(std::move(target));
    }
    return std::nullopt;
}

int RunFileCommand(const FileSettings& settings, const PictureOperation& operation, std::ostream& out,
                   std::ostream& err) {
    return RunFileCommand(
        settings, ContextOperation([&](Picture& picture, const JobContext&) { return operation(picture); }), out, err);
}

int RunFileCommand(const FileSettings& settings, const ContextOperation& operation, std::ostream& out,
                   std::ostream& err, const BatchSummary& earlier) {
    std::vector<OutputTarget> targets(settings.inputs.size());
    if (!settings.dryRun) {
        if (std::optional<std::string> usage = PlanOutputs(settings, targets)) {
            err << "zuzuviz: " << *usage << "\n";
            return kExitUsage;
        }
        if (!settings.outDir.empty()) {
            if (auto failed = CreateFolder(settings.outDir)) {
                err << ErrorLine(settings.outDir, *failed) << "\n";
                return kExitFileFailed;
            }
        }
    }
    const char* const doneWord = settings.dryRun ? "would be written" : "written";
    const BatchSettings batch = FileBatch(settings.jobs, settings.inputs.size(), doneWord);
    // Each worker decodes into its own area, kept from file to file, and
    // gives each picture's passes the cores the other workers leave.
    std::vector<WorkingArea> areas(BatchWorkers(batch, settings.inputs.size()));
    const int threads = ThreadsPerPicture(areas.size());
    const auto work = [&](std::size_t index, WorkingArea& area) {
        const std::string& input = settings.inputs[index];
        const OutputTarget& target = targets[index];
        if (target.error) return Failure(input, *target.error);
        Picture& picture = area.picture;
        if (auto failed = ReadPicture(input, settings.decode, picture, area.fileBytes)) {
            return Failure(input, *failed);
        }
        if (settings.observer) settings.observer->Read(index, picture);
        JobOutcome outcome;
        outcome.noteLines = DamageWarnings(input, picture.info);
        AddNoteLines(input, picture.info.notes, outcome);
        const OperationResult result = operation(picture, JobContext{threads, &area});
        if (result.error) return Failure(input, *result.error, std::move(outcome));
        if (settings.observer && !result.untouched) settings.observer->Operated(index, picture);
        if (!result.note.empty()) outcome.report = input + ": " + result.note + "\n";
        if (result.untouched) {
            outcome.status = JobOutcome::Status::Untouched;
            return outcome;
        }
        if (settings.dryRun) return outcome;
        std::vector<std::string> written;
        if (auto failed = WritePictureSafely(picture, target.path, settings.force || settings.inPlace, settings.encoder,
                                             &written, &area.fileBytes)) {
            return Failure(input, *failed, std::move(outcome));
        }
        AddNoteLines(input, written, outcome);
        if (settings.observer) settings.observer->Written(index, target.path);
        return outcome;
    };
    const auto job = [&](std::size_t index, std::size_t worker) {
        JobOutcome outcome = work(index, areas[worker]);
        if (settings.observer) settings.observer->Finished(index, outcome);
        return outcome;
    };
    BatchSummary summary = RunBatch(settings.inputs.size(), WorkerJob(job), batch, out, err);
    summary.failed += earlier.failed;
    summary.total += earlier.failed;
    summary.interrupted = summary.interrupted || earlier.interrupted;
    return FinishBatch(summary, doneWord, err);
}

int RunStatsCommand(const StatsSettings& settings, std::ostream& out, std::ostream& err) {
    if (!settings.plot.empty() && settings.inputs.size() != 1) {
        err << "zuzuviz: --plot draws one picture: give one input\n";
        return kExitUsage;
    }
    if (!settings.plot.empty() && FormatOfName(settings.plot) != FileFormat::Png) {
        err << "zuzuviz: --plot writes a PNG file: name it FILE.png\n";
        return kExitUsage;
    }
    const BatchSettings batch = FileBatch(settings.jobs, settings.inputs.size(), "measured");
    std::vector<WorkingArea> areas(BatchWorkers(batch, settings.inputs.size()));
    const int threads = ThreadsPerPicture(areas.size());
    const auto job = [&](std::size_t index, std::size_t worker) {
        const std::string& input = settings.inputs[index];
        WorkingArea& area = areas[worker];
        Picture& picture = area.picture;
        if (auto failed = ReadPicture(input, settings.decode, picture, area.fileBytes)) {
            return Failure(input, *failed);
        }
        JobOutcome outcome;
        outcome.noteLines = DamageWarnings(input, picture.info);
        AddNoteLines(input, picture.info.notes, outcome);
        ToneReport report;
        if (auto failed = MeasureTones(picture, settings.tone, threads, report)) {
            return Failure(input, *failed, std::move(outcome));
        }
        outcome.report = settings.json ? ReportJson(input, report) + "\n"
                                       : ReportText(input, report) + TerminalHistogram(report, kHistogramColumns) +
                                             (settings.inputs.size() > 1 ? "\n" : "");
        if (!settings.plot.empty()) {
            zuzuviz_options options;
            if (auto refused = PictureOptions(settings.tone, picture, threads, options)) {
                return Failure(input, *refused);
            }
            if (auto failed = WriteToneSheet(picture, fs::path(input).filename().string(), options, settings.plot,
                                             settings.force)) {
                return Failure(input, *failed);
            }
        }
        return outcome;
    };
    const BatchSummary summary = RunBatch(settings.inputs.size(), WorkerJob(job), batch, out, err);
    return FinishBatch(summary, "measured", err);
}

int RunDemo(const std::string& folderName, std::ostream& out, std::ostream& err) {
    const fs::path folder(folderName);
    if (auto failed = CreateFolder(folderName)) {
        err << ErrorLine(folderName, *failed) << "\n";
        return kExitFileFailed;
    }
    Picture sample;
    if (!MakeSamplePicture(sample)) {
        err << "zuzuviz: demo: " << FormatMessage(Message::OutOfMemory) << "\n";
        return kExitFileFailed;
    }

    bool failed = false;
    // The demo owns its folder: each run replaces what the last one wrote.
    const auto write = [&](Picture& picture, const std::string& name, const std::string& what) {
        const std::string path = (folder / name).string();
        if (auto problem = WritePictureSafely(picture, path, true, EncoderSettings())) {
            if (problem->message == Message::Interrupted) return;  // said once, below
            err << ErrorLine("demo", *problem) << "\n";
            failed = true;
            return;
        }
        out << "wrote " << path << "  (" << what << ")\n";
    };
    const auto report = [&](Picture& picture, const std::string& name) {
        ToneReport tones;
        if (!MeasureTones(picture, ToneSettings(), 1, tones)) {
            out << ReportText(name, tones) << TerminalHistogram(tones, kHistogramColumns);
        }
    };

    out << "The sample: a faded, warm landscape of " << kSampleWidth << " x " << kSampleHeight << " pixels\n\n";
    report(sample, "sample");
    out << "\n";
    write(sample, "sample.png", "the sample, before");
    write(sample, "sample.bmp", "the sample as a BMP file");

    struct Step {
        const char* file;
        const char* what;
        PictureOperation operation;
    };
    EnhanceSettings combined;
    EnhanceSettings perChannel;
    perChannel.perChannel = true;
    codecs::ThumbnailSettings thumbnail;
    thumbnail.width = 160;
    thumbnail.height = 160;
    thumbnail.frameWidth = 3;
    thumbnail.frameColour = codecs::Rgb8{40, 40, 40};
    const Step steps[] = {
        {"enhanced.png", "enhance --level 5: one curve for all channels, the bytes of ZREnhanceDIB",
         [&](Picture& p) { return Enhance(p, combined); }},
        {"enhanced-per-channel.png",
         "enhance --level 5 --per-channel: points per channel, cast removed, the bytes of ZUZuvizEnhanceDIB",
         [&](Picture& p) { return Enhance(p, perChannel); }},
        {"midtones.png", "midtones 40 40 40: midtones brighter, the bytes of ZRAdjustMidtonesForDIB",
         [](Picture& p) { return AdjustMidtones(p, 40, 40, 40); }},
        {"rotated.png", "rotate 90: a quarter turn clockwise", [](Picture& p) { return RotatePicture(p, 90); }},
        {"flipped.png", "flip: mirrored top to bottom", [](Picture& p) { return FlipPicture(p); }},
        {"flopped.png", "flop: mirrored left to right", [](Picture& p) { return FlopPicture(p); }},
        {"inverted.png", "invert: the negative", [](Picture& p) { return InvertPicture(p); }},
        {"resampled.png", "resample 240x160: averaged by area",
         [](Picture& p) { return ResamplePicture(p, 240, 160, true); }},
        {"thumbnail.png", "thumbnail 160x160: fitted into a framed box",
         [&](Picture& p) { return MakeThumbnail(p, thumbnail); }},
    };
    const auto interrupted = [&] {
        if (!InterruptRequested()) return false;
        err << ErrorLine("demo", MakeError(Message::Interrupted)) << "\n";
        return true;
    };
    for (const Step& step : steps) {
        if (interrupted()) return kExitInterrupted;
        Picture work;
        if (!codecs::CopyPicture(sample, work).ok()) {
            err << "zuzuviz: demo: " << FormatMessage(Message::OutOfMemory) << "\n";
            return kExitFileFailed;
        }
        const OperationResult result = step.operation(work);
        if (result.error) {
            err << ErrorLine(std::string("demo: ") + step.file, *result.error) << "\n";
            failed = true;
            continue;
        }
        write(work, step.file, step.what);
        if (std::strcmp(step.file, "enhanced.png") == 0) {
            out << "\n";
            report(work, "enhanced");
            out << "\n";
        }
    }

    if (interrupted()) return kExitInterrupted;
    const std::string sheetPath = (folder / "comparison-sheet.png").string();
    if (auto problem = WriteToneSheet(sample, "sample.png", LevelOptions(5, false), sheetPath, true)) {
        err << ErrorLine("demo: comparison-sheet.png", *problem) << "\n";
        failed = true;
    } else {
        out << "wrote " << sheetPath << "  (before and after, their histograms and the curves)\n";
    }
    if (interrupted()) return kExitInterrupted;
    return failed ? kExitFileFailed : kExitSuccess;
}

}  // namespace zuzuviz::cli
