#include "cli/enhance/enhance.h"

#include "cli/enhance/contrast_triage.h"
#include "cli/tone/count_notes.h"
#include "cli/tone/curve_report.h"
#include "cli/tone/picture_curves.h"
#include "files/files.h"

namespace zuzuviz::cli {
namespace {

using codecs::Picture;

OperationResult Untouched(std::string note) {
    OperationResult result;
    result.untouched = true;
    result.note = std::move(note);
    return result;
}

// Notes joined on one line, the empty ones left out.
std::string Joined(std::initializer_list<std::string> notes) {
    std::string line;
    for (const std::string& note : notes) {
        if (note.empty()) continue;
        if (!line.empty()) line += "; ";
        line += note;
    }
    return line;
}

// What the dry run says about curves found on the picture, or given.
std::string DryRunNote(const std::string& heading, const Picture& picture, const zuzuviz_curves& curves,
                       const std::string& flatNote, const std::optional<files::ToolError>& nothing,
                       const JobContext& context, const std::string& curvesName,
                       std::optional<files::ToolError>* failed) {
    const bool grey = picture.ColourChannels() == 1;
    std::string note =
        heading + (picture.BitsPerSample() == 16 ? " (16-bit levels)" : "") + "\n" + PointsTable(curves, grey);
    if (!flatNote.empty()) note += "  " + flatNote + "\n";
    if (curvesName.empty()) {
        for (const std::string& warning : SpikeWarnings(curves, grey)) note += "  " + warning + "\n";
    }
    if (nothing) return note + "  would fail: " + nothing->reason;
    SampleChanges changes;
    *failed = CountChanges(picture, curves, context, changes, curvesName);
    note += ChangesLine(changes);
    note.pop_back();  // the batch ends the note's line
    return note;
}

OperationResult EnhanceWithGivenCurves(Picture& picture, const EnhanceSettings& settings, const JobContext& context) {
    const zuzuviz_curves& curves = *settings.curves;
    if (!settings.dryRun) return CurvesApplied(picture, curves, context, settings.curvesName);
    std::optional<files::ToolError> failed;
    const std::string heading = "the curves of " + settings.curvesName + " (" + ModeName(zuzuviz_curves_mode(&curves)) +
                                ", " + std::to_string(zuzuviz_curves_bits(&curves)) + "-bit)";
    OperationResult result;
    result.note = DryRunNote(heading, picture, curves, "", std::nullopt, context, settings.curvesName, &failed);
    if (failed) return Failed(*failed);
    return result;
}

}  // namespace

OperationResult Enhance(Picture& picture, const EnhanceSettings& settings, const JobContext& context) {
    if (settings.curves) return EnhanceWithGivenCurves(picture, settings, context);
    zuzuviz_options options;
    if (auto refused = PictureOptions(settings, picture, context.threads, options)) return Failed(*refused);
    zuzuviz_borders borders{};
    if (auto failed = FrameLeftOut(picture, options, borders)) return Failed(*failed);
    const std::string frameNote = FrameNote(borders, picture.BitsPerSample());
    Analysis analysis;
    const std::optional<files::ToolError> refused = AnalysePicture(picture, options, analysis);
    // Refused for want of anything to stretch, the histogram is still there
    // for the triage and the dry run.
    const bool nothingCounted =
        refused && analysis.histogram && !analysis.curves &&
        (refused->message == files::Message::NothingToStretch || refused->message == files::Message::NothingCounted);
    if (refused && !nothingCounted) return Failed(*refused);
    if (WantsTriage(settings)) {
        zuzuviz_tone_stats stats{};
        const zuzuviz_status status = zuzuviz_histogram_stats(analysis.histogram.get(), settings.level, &stats);
        if (status != ZUZUVIZ_OK) return Failed(ToolboxError(status, "the statistics"));
        if (std::optional<std::string> note = TriageNote(stats, settings)) return Untouched(Joined({frameNote, *note}));
    }
    const bool grey = picture.ColourChannels() == 1;
    const std::string heading = DescribeOptions(options) + ", " +
                                std::to_string(zuzuviz_histogram_pixels(analysis.histogram.get())) + " of " +
                                std::to_string(std::uint64_t{picture.Width()} * picture.Height()) + " pixels counted";
    if (nothingCounted) {
        if (!settings.dryRun) return Failed(*refused);
        OperationResult result;
        result.note = heading + (frameNote.empty() ? "" : "\n  " + frameNote) + "\n  would fail: " + refused->reason;
        result.untouched = true;
        return result;
    }
    const std::optional<files::ToolError> nothing =
        files::NothingToStretch(*analysis.curves, *analysis.histogram, grey);
    const std::string flatNote = grey || nothing ? "" : files::FlatChannelNote(*analysis.curves, *analysis.histogram);
    if (settings.dryRun) {
        std::optional<files::ToolError> failed;
        OperationResult result;
        result.note = DryRunNote(heading, picture, *analysis.curves, Joined({frameNote, flatNote}), nothing, context,
                                 "", &failed);
        result.untouched = nothing.has_value();
        if (failed) return Failed(*failed);
        return result;
    }
    if (nothing) return Failed(*nothing);
    if (!settings.saveCurve.empty()) {
        if (auto failed = SaveCurveFile(*analysis.curves, settings.saveCurve, settings.mayReplaceCurve)) {
            return Failed(*failed);
        }
    }
    OperationResult result = CurvesApplied(picture, *analysis.curves, context);
    if (!result.error) result.note = Joined({frameNote, flatNote});
    return result;
}

}  // namespace zuzuviz::cli
