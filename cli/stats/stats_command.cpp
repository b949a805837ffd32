// zuzuviz stats: the tone statistics and a histogram of pictures, as text
// or JSON, and with --plot the comparison sheet of the stretch.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/batch/file_batch.h"
#include "cli/command_table.h"
#include "cli/exit_status.h"
#include "cli/help_format.h"
#include "cli/options/batch_options.h"
#include "cli/options/file_options.h"
#include "cli/options/tone_options.h"
#include "cli/stats/tone_report.h"
#include "cli/tone/tone_settings.h"
#include "cli/tone/tone_sheets.h"
#include "files/files.h"

namespace zuzuviz::cli {
namespace {

namespace fs = std::filesystem;
using codecs::FileFormat;
using codecs::Picture;

struct StatsSettings {
    std::vector<std::string> inputs;
    ToneSettings tone;  // its level is the statistics' level
    bool json = false;
    std::string plot;  // a comparison sheet of the enhancement at `level`
    bool force = false;
    unsigned jobs = 1;
    codecs::DecodeOptions decode;
};

int RunStats(const StatsSettings& settings, std::ostream& out, std::ostream& err) {
    if (!settings.plot.empty() && settings.inputs.size() != 1) {
        err << "zuzuviz: --plot draws one picture: give one input\n";
        return kExitUsage;
    }
    if (!settings.plot.empty() && files::FormatOfName(settings.plot) != FileFormat::Png) {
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
        if (auto failed = files::ReadPicture(input, settings.decode, picture, area.fileBytes)) {
            return FailedJob(input, *failed);
        }
        JobOutcome outcome;
        outcome.noteLines = files::DamageWarnings(input, picture.info);
        AddNoteLines(input, picture.info.notes, outcome);
        ToneReport report;
        const int pictureThreads = ThreadsForPicture(threads, std::uint64_t{picture.Width()} * picture.Height());
        if (auto failed = MeasureTones(picture, settings.tone, pictureThreads, report)) {
            return FailedJob(input, *failed, std::move(outcome));
        }
        outcome.report = settings.json ? ReportJson(input, report) + "\n"
                                       : ReportText(input, report) + TerminalHistogram(report, kHistogramColumns) +
                                             (settings.inputs.size() > 1 ? "\n" : "");
        if (!settings.plot.empty()) {
            zuzuviz_options options;
            if (auto refused = PictureOptions(settings.tone, picture, pictureThreads, options)) {
                return FailedJob(input, *refused);
            }
            if (auto failed = WriteToneSheet(picture, fs::path(input).filename().string(), options, settings.plot,
                                             settings.force)) {
                return FailedJob(input, *failed);
            }
        }
        return outcome;
    };
    const BatchSummary summary = RunBatch(settings.inputs.size(), WorkerJob(job), batch, out, err);
    return FinishBatch(summary, "measured", err);
}

class StatsCommand : public Command {
  public:
    const char* Name() const override { return "stats"; }
    const char* Summary() const override { return "show the tone statistics and a histogram of pictures"; }

    void Declare(CLI::App& command) override {
        AddInputs(&command, stats_.inputs);
        AddPointOptions(&command, stats_.tone, arguments_);
        AddShapeOptions(&command, stats_.tone, arguments_);
        AddCountingOptions(&command, stats_.tone, arguments_);
        command.add_flag("--json", stats_.json,
                         "one JSON object per picture, one per line, with the points and curves "
                         "enhance would use at these options");
        command
            .add_option("--plot", stats_.plot,
                        "draw the picture before and after the stretch at --level, with "
                        "histograms and curves, into a PNG file")
            ->type_name("FILE.png");
        command.add_flag("-f,--force", stats_.force, "replace the plot if it exists");
        AddBatchOptions(&command, stats_.jobs, stats_.decode);
        command.footer(
            Footer("  zuzuviz stats scan.png\n"
                   "  zuzuviz stats --json photos/*.jpg > tones.jsonl\n"
                   "  zuzuviz stats --json --mode luminance --clip-white 2 scan.png\n"
                   "  zuzuviz stats --level 8 --plot sheet.png scan.png"));
    }

    void Finish() override { FinishToneSettings(arguments_, stats_.tone); }

    int Run(std::ostream& out, std::ostream& err) override {
        if (!LoadMask(arguments_, stats_.decode, stats_.tone, err)) return kExitFileFailed;
        return RunStats(stats_, out, err);
    }

  private:
    StatsSettings stats_;
    ToneArguments arguments_;
};

}  // namespace

std::unique_ptr<Command> MakeStatsCommand() { return std::make_unique<StatsCommand>(); }

}  // namespace zuzuviz::cli
