#include "cli/report/report_builder.h"

#include "cli/tone/tone_sheets.h"
#include "cli/tone/toolbox_picture.h"
#include "codecs/picture_resample.h"
#include "codecs/png_codec.h"
#include "files/files.h"

namespace zuzuviz::cli {
namespace {

using codecs::Picture;

std::optional<files::ToolError> Shrink(const Picture& picture, std::uint32_t side, Picture& thumbnail) {
    codecs::PictureSize size{picture.Width(), picture.Height()};
    if (size.width > side || size.height > side) size = codecs::FitInsideBox(size.width, size.height, side, side);
    const codecs::DecodeResult result = codecs::ResamplePicture(picture, size.width, size.height, thumbnail);
    if (result.ok()) return std::nullopt;
    if (result.status == codecs::DecodeStatus::TooLarge)
        return files::MakeError(files::Message::TooLarge, {result.detail});
    return files::MakeError(files::Message::OutOfMemory);
}

std::optional<files::ToolError> EncodeShown(const Picture& thumbnail, std::vector<std::uint8_t>& png) {
    Picture shown;
    if (auto failed = ShownCopy(thumbnail, shown)) return failed;
    std::string detail;
    if (codecs::EncodePng(shown, codecs::PngSettings(), png, detail) != codecs::EncodeStatus::Ok) {
        return files::MakeError(files::Message::EncodeFailed, {"the thumbnail", detail});
    }
    return std::nullopt;
}

std::string RangeWords(int range, std::uint16_t level) {
    return "range " + std::to_string(range) + " at level " + std::to_string(level);
}

// The verdict and its reason from the file's histogram and points.
void Judge(const ReportTriage& triage, const zuzuviz_histogram& histogram, ReportEntry& entry) {
    const int range = entry.points ? ReportRange(*entry.points).value_or(0) : 0;
    if (triage.lowContrast) {
        zuzuviz_tone_stats stats{};
        const bool low =
            zuzuviz_histogram_stats(&histogram, triage.level, &stats) == ZUZUVIZ_OK && stats.low_contrast != 0;
        entry.verdict = low ? "low contrast" : "ok";
        entry.reason = (low ? "low in contrast by the library's test; " : "not low in contrast; ") +
                       RangeWords(range, triage.level);
        return;
    }
    const bool low = range < triage.lowRange;
    entry.verdict = low ? "low range" : "ok";
    entry.reason =
        RangeWords(range, triage.level) + (low ? ", below " : ", not below ") + std::to_string(triage.lowRange);
}

}  // namespace

std::string DescribeReportTriage(const ReportTriage& triage) {
    return DescribeToneOptions(LevelOptions(triage.level, triage.perChannel)) +
           (triage.lowContrast
                ? "; low contrast by the library's low-contrast test"
                : "; low range: a black-to-white range under " + std::to_string(triage.lowRange) + " levels");
}

std::optional<files::ToolError> ThumbnailPng(const Picture& picture, std::uint32_t side,
                                             std::vector<std::uint8_t>& png) {
    Picture thumbnail;
    if (auto failed = Shrink(picture, side, thumbnail)) return failed;
    return EncodeShown(thumbnail, png);
}

ReportBuilder::ReportBuilder(const std::vector<std::string>& inputs, ReportTriage triage)
    : triage_(triage), inputs_(inputs), entries_(inputs.size()) {
    for (std::size_t i = 0; i < inputs.size(); ++i) entries_[i].fileName = inputs[i];
}

std::optional<files::ToolError> ReportBuilder::Read(std::size_t index, Picture& picture, bool withAfter) {
    ReportEntry& entry = entries_[index];
    // Grey + alpha is spread on a copy: the job's picture keeps its layout.
    Picture spread;
    Picture* counted = &picture;
    if (picture.Channels() == 2) {
        if (!codecs::CopyPicture(picture, spread).ok()) return files::MakeError(files::Message::OutOfMemory);
        if (auto failed = MakeToolboxReady(spread)) return failed;
        counted = &spread;
    }
    const zuzuviz_options options = LevelOptions(triage_.level, triage_.perChannel);
    toolbox::Histogram histogram;
    if (auto failed = CountPicture(*counted, options, histogram)) return failed;
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves(zuzuviz_curves_from_histogram(histogram.get(), &options, &status));
    if (!curves) return ToolboxError(status, "the analysis");
    entry.histogram = FoldedHistogram(*histogram);
    entry.points = ShownPoints(*curves);
    Judge(triage_, *histogram, entry);

    Picture thumbnail;
    if (auto failed = Shrink(*counted, kReportThumbnailSide, thumbnail)) return failed;
    if (auto failed = EncodeShown(thumbnail, entry.beforePng)) return failed;
    if (!withAfter) return std::nullopt;
    // The stretch of the thumbnail stands for the thumbnail of the
    // stretch: the same curves, at a fraction of the pixels.
    zuzuviz_image image = ToolboxImage(thumbnail);
    status = zuzuviz_apply(&image, curves.get(), 1);
    if (status != ZUZUVIZ_OK) return ToolboxError(status, "the curves");
    return EncodeShown(thumbnail, entry.afterPng);
}

void ReportBuilder::Operated(std::size_t index, const Picture& picture) {
    if (ThumbnailPng(picture, kReportThumbnailSide, entries_[index].afterPng)) entries_[index].afterPng.clear();
}

void ReportBuilder::Finished(std::size_t index, const JobOutcome& outcome, const std::string& done) {
    ReportEntry& entry = entries_[index];
    const std::string prefix = "zuzuviz: " + inputs_[index] + ": ";
    switch (outcome.status) {
        case JobOutcome::Status::Failed:
            entry.verdict = "failed";
            entry.error = outcome.errorLine.compare(0, prefix.size(), prefix) == 0
                              ? outcome.errorLine.substr(prefix.size())
                              : outcome.errorLine;
            entry.afterPng.clear();
            break;
        case JobOutcome::Status::Interrupted:
            entry.verdict = "skipped";
            entry.reason = "interrupted before it was done";
            entry.afterPng.clear();
            break;
        case JobOutcome::Status::Untouched: {
            // The batch's note, such as "black-to-white range 230 at level 5
            // is not below 200: left untouched".
            std::string note = outcome.report;
            const std::string shownPrefix = inputs_[index] + ": ";
            if (note.compare(0, shownPrefix.size(), shownPrefix) == 0) note.erase(0, shownPrefix.size());
            while (!note.empty() && note.back() == '\n') note.pop_back();
            entry.reason = note;
            entry.afterPng.clear();
            break;
        }
        case JobOutcome::Status::Done:
            if (!done.empty()) entry.reason = entry.reason.empty() ? done : done + "; " + entry.reason;
            break;
    }
}

std::optional<files::ToolError> ReportBuilder::Write(const std::string& title, const std::string& path,
                                                     bool mayReplace) const {
    ReportPage page;
    page.title = title;
    page.settings = DescribeReportTriage(triage_);
    page.entries = entries_;
    return files::WriteTextSafely(path, BatchReportHtml(page), mayReplace);
}

}  // namespace zuzuviz::cli
