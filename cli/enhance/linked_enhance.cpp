#include "cli/enhance/linked_enhance.h"

#include <array>
#include <ostream>

#include "cli/exit_status.h"
#include "cli/tone/curve_report.h"
#include "cli/tone/picture_curves.h"
#include "files/files.h"

namespace zuzuviz::cli {
namespace {

constexpr const char* kLinkedName = "the linked pictures";

// What the first pass learnt of one input.
struct Counted {
    bool ok = false;
    unsigned bits = 8;
    bool grey = false;
};

JobOutcome Failed(const std::string& file, const files::ToolError& error) {
    JobOutcome outcome;
    outcome.status =
        error.message == files::Message::Interrupted ? JobOutcome::Status::Interrupted : JobOutcome::Status::Failed;
    outcome.errorLine = files::ErrorLine(file, error);
    return outcome;
}

}  // namespace

int RunLinkedEnhance(const FileSettings& files, const EnhanceSettings& settings, std::ostream& out, std::ostream& err) {
    const std::size_t count = files.inputs.size();
    std::vector<files::OutputTarget> targets(count);
    if (!files.dryRun) {
        if (std::optional<std::string> usage = files::PlanOutputs(files, targets)) {
            err << "zuzuviz: " << *usage << "\n";
            return kExitUsage;
        }
    }

    // First pass: every input counted into its worker's histogram of its depth.
    const BatchSettings batch = FileBatch(files.jobs, count, "counted");
    const std::size_t workers = BatchWorkers(batch, count);
    const int threads = ThreadsPerPicture(workers);
    std::vector<WorkingArea> areas(workers);
    std::vector<std::array<toolbox::Histogram, 2>> histograms(workers);  // [worker][8 bits, 16 bits]
    std::vector<Counted> counted(count);
    const auto countJob = [&](std::size_t index, std::size_t worker) {
        const std::string& input = files.inputs[index];
        if (targets[index].error) return Failed(input, *targets[index].error);
        codecs::Picture& picture = areas[worker].picture;
        if (auto failed = files::ReadPicture(input, files.decode, picture, areas[worker].fileBytes)) {
            return Failed(input, *failed);
        }
        zuzuviz_options options;
        if (auto refused = PictureOptions(settings, picture, threads, options)) return Failed(input, *refused);
        toolbox::Histogram& histogram = histograms[worker][picture.BitsPerSample() == 16 ? 1 : 0];
        files::ToolError error;
        if (!histogram) histogram = NewHistogram(static_cast<int>(picture.BitsPerSample()), &error);
        if (!histogram) return Failed(input, error);
        const zuzuviz_image image = ToolboxImage(picture);
        const zuzuviz_status status = zuzuviz_histogram_count(histogram.get(), &image, &options);
        if (status != ZUZUVIZ_OK) return Failed(input, ToolboxError(status, "the histogram"));
        counted[index] = Counted{true, picture.BitsPerSample(), picture.ColourChannels() == 1};
        return JobOutcome();
    };
    BatchSummary first = RunBatch(count, countJob, batch, out, err);
    if (first.interrupted) return FinishBatch(first, "counted", err);

    // One depth for all, the first file of each depth named otherwise.
    std::size_t firstOf[2] = {count, count};
    bool allGrey = true;
    FileSettings survivors = files;
    survivors.inputs.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (!counted[i].ok) continue;
        std::size_t& firstOfDepth = firstOf[counted[i].bits == 16 ? 1 : 0];
        if (firstOfDepth == count) firstOfDepth = i;
        allGrey = allGrey && counted[i].grey;
        survivors.inputs.push_back(files.inputs[i]);
    }
    if (firstOf[0] < count && firstOf[1] < count) {
        err << files::ErrorLine(files.inputs[firstOf[1]],
                                files::MakeError(files::Message::LinkedDepths, {"16", files.inputs[firstOf[0]], "8"}))
            << "\n";
        return kExitFileFailed;
    }
    if (survivors.inputs.empty()) return FinishBatch(first, "counted", err);
    const int depth = firstOf[1] < count ? 1 : 0;

    files::ToolError error;
    toolbox::Histogram sum = NewHistogram(depth == 1 ? 16 : 8, &error);
    if (!sum) {
        err << files::ErrorLine(kLinkedName, error) << "\n";
        return kExitFileFailed;
    }
    for (const auto& own : histograms) {
        if (own[depth]) zuzuviz_histogram_add(sum.get(), own[depth].get());
    }
    zuzuviz_options options = BaseOptions(settings);
    options.threads = threads;
    toolbox::Curves made;
    if (auto failed = CurvesOfHistogram(*sum, options, made)) {
        err << files::ErrorLine(kLinkedName, *failed) << "\n";
        return kExitFileFailed;
    }
    std::shared_ptr<const zuzuviz_curves> curves(made.release(), zuzuviz_curves_free);
    const std::optional<files::ToolError> nothing = files::NothingToStretch(*curves, *sum, allGrey);
    const std::string heading = std::string(kLinkedName) + ": " + DescribeOptions(options) + ", " +
                                std::to_string(zuzuviz_histogram_pixels(sum.get())) + " pixels of " +
                                std::to_string(survivors.inputs.size()) + " files counted";
    if (files.dryRun) {
        out << heading << (depth == 1 ? " (16-bit levels)" : "") << "\n" << PointsTable(*curves, allGrey);
        if (nothing) out << "  would fail: " << nothing->reason << "\n";
    }
    if (nothing && !files.dryRun) {
        err << files::ErrorLine(kLinkedName, *nothing) << "\n";
        return kExitFileFailed;
    }
    const std::string flatNote = allGrey || nothing ? "" : files::FlatChannelNote(*curves, *sum);
    if (!flatNote.empty()) out << kLinkedName << ": " << flatNote << "\n";
    if (!settings.saveCurve.empty()) {
        if (auto failed = SaveCurveFile(*curves, settings.saveCurve, settings.mayReplaceCurve)) {
            err << files::ErrorLine(kLinkedName, *failed) << "\n";
            return kExitFileFailed;
        }
    }
    out.flush();

    // Second pass: the one set of curves on each input that was counted.
    const auto apply = [&](codecs::Picture& picture, const JobContext& context) {
        OperationResult result;
        if (!files.dryRun) {
            if (auto failed = ApplyCurves(picture, *curves, context, kLinkedName)) result.error = failed;
            return result;
        }
        SampleChanges changes;
        if (auto failed = CountChanges(picture, *curves, context, changes, kLinkedName)) result.error = failed;
        std::string line = ChangesLine(changes);
        line.pop_back();
        result.note = line.substr(2);
        result.untouched = nothing.has_value();
        return result;
    };
    return RunFileCommand(survivors, ContextOperation(apply), out, err, first);
}

}  // namespace zuzuviz::cli
