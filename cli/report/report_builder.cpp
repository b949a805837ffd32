#include "cli/report/report_builder.h"

#include <algorithm>

#include "cli/tone/count_notes.h"
#include "cli/tone/tone_sheets.h"
#include "cli/tone/toolbox_picture.h"
#include "codecs/jpeg_codec.h"
#include "codecs/picture_resample.h"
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

// JPEG: a thumbnail in a page of sixty files, a fifth of its PNG's size.
constexpr int kThumbnailQuality = 82;

std::optional<files::ToolError> EncodeShown(const Picture& thumbnail, std::vector<std::uint8_t>& jpeg) {
    Picture shown;
    if (auto failed = ShownCopy(thumbnail, shown)) return failed;
    // The page shows the samples: no orientation to apply, no profile to carry.
    shown.info = codecs::PictureInfo();
    codecs::JpegSettings settings;
    settings.quality = kThumbnailQuality;
    std::string detail;
    if (codecs::EncodeJpeg(shown, settings, jpeg, detail) != codecs::EncodeStatus::Ok) {
        return files::MakeError(files::Message::EncodeFailed, {"the thumbnail", detail});
    }
    return std::nullopt;
}

// The largest gap between the channels' black points, or their white
// points, found each on its own channel; channels of one value (no range)
// have no point to compare, and a cast needs two that do.
std::optional<int> CastSpread(const zuzuviz_histogram& histogram, std::uint16_t level) {
    const zuzuviz_options options = LevelOptions(level, true);
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves(zuzuviz_curves_from_histogram(&histogram, &options, &status));
    if (!curves) return std::nullopt;
    const StretchPoints points = ShownPoints(*curves);
    int lowBlack = 255, highBlack = 0, lowWhite = 255, highWhite = 0, ranged = 0;
    for (int channel = kRed; channel <= kBlue; ++channel) {
        const PointPair pair = points.channels[static_cast<std::size_t>(channel)];
        if (pair.black >= pair.white) continue;
        ++ranged;
        lowBlack = std::min<int>(lowBlack, pair.black);
        highBlack = std::max<int>(highBlack, pair.black);
        lowWhite = std::min<int>(lowWhite, pair.white);
        highWhite = std::max<int>(highWhite, pair.white);
    }
    if (ranged < 2) return std::nullopt;
    return std::max(highBlack - lowBlack, highWhite - lowWhite);
}

std::string RangeWords(int range, std::uint16_t level) {
    return "range " + std::to_string(range) + " at level " + std::to_string(level);
}

void NoteCast(ReportEntry& entry) {
    if (!entry.castSpread || *entry.castSpread < kCastSpread) return;
    if (entry.verdict == "ok") entry.verdict = "cast";
    entry.reason +=
        "; the channels' points lie up to " + std::to_string(*entry.castSpread) + " levels apart: a colour cast";
}

// The verdict and its reason from the file's histogram and points.
void Judge(const ReportTriage& triage, const zuzuviz_histogram& histogram, ReportEntry& entry) {
    entry.castSpread = CastSpread(histogram, triage.level);
    const int range = entry.points ? ReportRange(*entry.points).value_or(0) : 0;
    if (triage.lowContrast) {
        zuzuviz_tone_stats stats{};
        const bool low =
            zuzuviz_histogram_stats(&histogram, triage.level, &stats) == ZUZUVIZ_OK && stats.low_contrast != 0;
        entry.verdict = low ? "low contrast" : "ok";
        entry.reason = (low ? "low in contrast by the library's test; " : "not low in contrast; ") +
                       RangeWords(range, triage.level);
        NoteCast(entry);
        return;
    }
    const bool low = range < triage.lowRange;
    entry.verdict = low ? "low range" : "ok";
    entry.reason =
        RangeWords(range, triage.level) + (low ? ", below " : ", not below ") + std::to_string(triage.lowRange);
    NoteCast(entry);
}

}  // namespace

std::string DescribeReportTriage(const ReportTriage& triage) {
    return DescribeToneOptions(LevelOptions(triage.level, triage.perChannel)) +
           (triage.lowContrast
                ? "; low contrast by the library's low-contrast test"
                : "; low range: a black-to-white range under " + std::to_string(triage.lowRange) + " levels");
}

std::optional<files::ToolError> Thumbnail(const Picture& picture, std::uint32_t side, std::vector<std::uint8_t>& jpeg) {
    Picture thumbnail;
    if (auto failed = Shrink(picture, side, thumbnail)) return failed;
    return EncodeShown(thumbnail, jpeg);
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
    zuzuviz_options options = LevelOptions(triage_.level, triage_.perChannel);
    options.detect_borders = triage_.detectBorders ? 1 : 0;
    zuzuviz_borders borders{};
    if (auto failed = FrameLeftOut(*counted, options, borders)) return failed;
    toolbox::Histogram histogram;
    if (auto failed = CountPicture(*counted, options, histogram)) return failed;
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves(zuzuviz_curves_from_histogram(histogram.get(), &options, &status));
    if (!curves) return ToolboxError(status, "the analysis");
    entry.histogram = FoldedHistogram(*histogram);
    entry.points = ShownPoints(*curves);
    Judge(triage_, *histogram, entry);
    // What the count left out, and points on a spike, after the verdict's reason.
    std::vector<std::string> notes = SpikeWarnings(*curves, counted->ColourChannels() == 1);
    const std::string frame = FrameNote(borders, counted->BitsPerSample());
    if (!frame.empty()) notes.insert(notes.begin(), frame);
    for (const std::string& note : notes) entry.reason += "; " + note;

    Picture thumbnail;
    if (auto failed = Shrink(*counted, kReportThumbnailSide, thumbnail)) return failed;
    if (auto failed = EncodeShown(thumbnail, entry.beforeImage)) return failed;
    if (!withAfter) return std::nullopt;
    // The stretch of the thumbnail stands for the thumbnail of the
    // stretch: the same curves, at a fraction of the pixels.
    zuzuviz_image image = ToolboxImage(thumbnail);
    status = zuzuviz_apply(&image, curves.get(), 1);
    if (status != ZUZUVIZ_OK) return ToolboxError(status, "the curves");
    return EncodeShown(thumbnail, entry.afterImage);
}

void ReportBuilder::Operated(std::size_t index, const Picture& picture) {
    if (Thumbnail(picture, kReportThumbnailSide, entries_[index].afterImage)) entries_[index].afterImage.clear();
}

void ReportBuilder::Written(std::size_t index, const std::string& path) { entries_[index].output = path; }

void ReportBuilder::Finished(std::size_t index, const JobOutcome& outcome, const std::string& done) {
    ReportEntry& entry = entries_[index];
    const std::string prefix = "zuzuviz: " + inputs_[index] + ": ";
    switch (outcome.status) {
        case JobOutcome::Status::Failed:
            entry.verdict = "failed";
            entry.error = outcome.errorLine.compare(0, prefix.size(), prefix) == 0
                              ? outcome.errorLine.substr(prefix.size())
                              : outcome.errorLine;
            entry.afterImage.clear();
            break;
        case JobOutcome::Status::Interrupted:
            entry.verdict = "skipped";
            entry.reason = "interrupted before it was done";
            entry.afterImage.clear();
            break;
        case JobOutcome::Status::Untouched: {
            // The batch's note, such as "black-to-white range 230 at level 5
            // is not below 200: left untouched".
            std::string note = outcome.report;
            const std::string shownPrefix = inputs_[index] + ": ";
            if (note.compare(0, shownPrefix.size(), shownPrefix) == 0) note.erase(0, shownPrefix.size());
            while (!note.empty() && note.back() == '\n') note.pop_back();
            entry.reason = note;
            entry.afterImage.clear();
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
