// The tone operations of operations.h, on the tone toolbox.
#include "cli/contrast_triage.h"
#include "cli/curve_report.h"
#include "cli/operations.h"
#include "cli/picture_curves.h"

namespace zuzuviz::cli {
namespace {

using codecs::Picture;

OperationResult Failed(files::ToolError error) {
    OperationResult result;
    result.error = std::move(error);
    return result;
}

OperationResult Untouched(std::string note) {
    OperationResult result;
    result.untouched = true;
    result.note = std::move(note);
    return result;
}

OperationResult Applied(Picture& picture, const zuzuviz_curves& curves, const JobContext& context,
                        const std::string& curvesName = "") {
    if (auto failed = ApplyCurves(picture, curves, context, curvesName)) return Failed(*failed);
    return OperationResult();
}

// What the dry run says about curves found on the picture, or given.
std::string DryRunNote(const std::string& heading, const Picture& picture, const zuzuviz_curves& curves,
                       const std::string& flatNote, const std::optional<files::ToolError>& nothing,
                       const JobContext& context, const std::string& curvesName,
                       std::optional<files::ToolError>* failed) {
    std::string note = heading + (picture.BitsPerSample() == 16 ? " (16-bit levels)" : "") + "\n" +
                       PointsTable(curves, picture.ColourChannels() == 1);
    if (!flatNote.empty()) note += "  " + flatNote + "\n";
    if (nothing) return note + "  would fail: " + nothing->reason;
    SampleChanges changes;
    *failed = CountChanges(picture, curves, context, changes, curvesName);
    note += ChangesLine(changes);
    note.pop_back();  // the batch ends the note's line
    return note;
}

OperationResult EnhanceWithGivenCurves(Picture& picture, const EnhanceSettings& settings, const JobContext& context) {
    const zuzuviz_curves& curves = *settings.curves;
    if (!settings.dryRun) return Applied(picture, curves, context, settings.curvesName);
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
    Analysis analysis;
    if (auto failed = AnalysePicture(picture, options, analysis)) return Failed(*failed);
    if (WantsTriage(settings)) {
        zuzuviz_tone_stats stats{};
        const zuzuviz_status status = zuzuviz_histogram_stats(analysis.histogram.get(), settings.level, &stats);
        if (status != ZUZUVIZ_OK) return Failed(ToolboxError(status, "the statistics"));
        if (std::optional<std::string> note = TriageNote(stats, settings)) return Untouched(*note);
    }
    const bool grey = picture.ColourChannels() == 1;
    const std::optional<files::ToolError> nothing = NothingToStretch(*analysis.curves, *analysis.histogram, grey);
    const std::string flatNote = grey || nothing ? "" : FlatChannelNote(*analysis.curves, *analysis.histogram);
    if (settings.dryRun) {
        const std::string heading =
            DescribeOptions(options) + ", " + std::to_string(zuzuviz_histogram_pixels(analysis.histogram.get())) +
            " of " + std::to_string(std::uint64_t{picture.Width()} * picture.Height()) + " pixels counted";
        std::optional<files::ToolError> failed;
        OperationResult result;
        result.note = DryRunNote(heading, picture, *analysis.curves, flatNote, nothing, context, "", &failed);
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
    OperationResult result = Applied(picture, *analysis.curves, context);
    if (!result.error) result.note = flatNote;
    return result;
}

OperationResult AdjustMidtones(Picture& picture, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                               const JobContext& context) {
    const std::uint8_t percentages[3] = {red, green, blue};
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves(
        zuzuviz_midtone_curves(static_cast<int>(picture.BitsPerSample()), percentages, &status));
    if (!curves)
        return Failed(status == ZUZUVIZ_ERR_MIDTONE ? files::MakeError(files::Message::MidtoneRange)
                                                    : ToolboxError(status, "the midtone curves"));
    return Applied(picture, *curves, context);
}

OperationResult AutoMidtones(Picture& picture, const AutoMidtoneSettings& settings, const JobContext& context) {
    zuzuviz_options options;
    if (auto refused = PictureOptions(settings, picture, context.threads, options)) return Failed(*refused);
    toolbox::Histogram histogram;
    if (auto failed = CountPicture(picture, options, histogram)) return Failed(*failed);
    zuzuviz_status status = ZUZUVIZ_OK;
    if (zuzuviz_histogram_pixels(histogram.get()) == 0) return Failed(files::MakeError(files::Message::NothingCounted));
    const toolbox::Curves curves(zuzuviz_auto_midtone_curves(histogram.get(), settings.target, &status));
    if (!curves) return Failed(ToolboxError(status, "the midtone curves"));
    return Applied(picture, *curves, context);
}

OperationResult ApplyLevels(Picture& picture, const LevelsSettings& settings, const JobContext& context) {
    const zuzuviz_levels same{0.0, 255.0, 1.0, 0.0, 255.0};
    zuzuviz_levels levels[3];
    for (int c = 0; c < 3; ++c) levels[c] = settings.channels[c] ? settings.levels : same;
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves(zuzuviz_levels_curves(static_cast<int>(picture.BitsPerSample()), levels, &status));
    if (!curves) return Failed(ToolboxError(status, "the levels"));
    return Applied(picture, *curves, context);
}

}  // namespace zuzuviz::cli
