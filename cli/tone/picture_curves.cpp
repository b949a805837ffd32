#include "cli/tone/picture_curves.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "codecs/picture_channels.h"
#include "codecs/picture_samples.h"

namespace zuzuviz::cli {
namespace {

// Entry `level` of channel `c`'s table, at either depth.
std::uint32_t TableAt(const zuzuviz_curves& curves, int c, std::size_t level) {
    if (zuzuviz_curves_bits(&curves) == 8) return zuzuviz_curves_table8(&curves, c)[level];
    return zuzuviz_curves_table16(&curves, c)[level];
}

bool TablesDiffer(const zuzuviz_curves& curves) {
    const std::size_t levels = zuzuviz_curves_levels(&curves);
    for (std::size_t level = 0; level < levels; ++level) {
        const std::uint32_t red = TableAt(curves, 0, level);
        if (TableAt(curves, 1, level) != red || TableAt(curves, 2, level) != red) return true;
    }
    return false;
}

std::optional<files::ToolError> CheckDepth(const codecs::Picture& picture, const zuzuviz_curves& curves,
                                           const std::string& curvesName) {
    const int bits = zuzuviz_curves_bits(&curves);
    if (bits == static_cast<int>(picture.BitsPerSample())) return std::nullopt;
    return files::MakeError(files::Message::CurveDepth,
                            {curvesName, std::to_string(bits), std::to_string(picture.BitsPerSample())});
}

// The colour samples that differ between two pictures of one format.
template <typename Sample>
std::uint64_t ChangedSamples(const codecs::Picture& before, const codecs::Picture& after) {
    const unsigned channels = before.Channels();
    const unsigned colours = before.ColourChannels();
    const std::size_t rowSamples = std::size_t{before.Width()} * channels;
    std::uint64_t changed = 0;
    for (std::uint32_t y = 0; y < before.Height(); ++y) {
        const Sample* old = codecs::SampleRow<Sample>(before, y);
        const Sample* now = codecs::SampleRow<Sample>(after, y);
        for (std::size_t i = 0; i < rowSamples; i += channels) {
            for (unsigned c = 0; c < colours; ++c) changed += old[i + c] != now[i + c];
        }
    }
    return changed;
}

}  // namespace

std::optional<files::ToolError> CurvesOfHistogram(const zuzuviz_histogram& histogram, const zuzuviz_options& options,
                                                  toolbox::Curves& curves) {
    zuzuviz_status status = ZUZUVIZ_OK;
    curves.reset(zuzuviz_curves_from_histogram(&histogram, &options, &status));
    if (curves) return std::nullopt;
    if (status == ZUZUVIZ_ERR_NOTHING_TO_STRETCH && zuzuviz_histogram_pixels(&histogram) == 0) {
        return files::MakeError(files::Message::NothingCounted);
    }
    return ToolboxError(status, "the analysis");
}

std::optional<files::ToolError> AnalysePicture(const codecs::Picture& picture, const zuzuviz_options& options,
                                               Analysis& analysis) {
    if (auto failed = CountPicture(picture, options, analysis.histogram)) return failed;
    return CurvesOfHistogram(*analysis.histogram, options, analysis.curves);
}

std::optional<files::ToolError> ApplyCurves(codecs::Picture& picture, const zuzuviz_curves& curves,
                                            const JobContext& context, const std::string& curvesName) {
    if (auto mismatch = CheckDepth(picture, curves, curvesName)) return mismatch;
    if (picture.ColourChannels() == 1 && zuzuviz_curves_mode(&curves) != ZUZUVIZ_LUMINANCE && TablesDiffer(curves)) {
        codecs::Picture own;
        codecs::Picture& colour = context.area != nullptr ? context.area->scratch : own;
        const codecs::DecodeResult spread = codecs::ConvertChannels(picture, picture.HasAlpha() ? 4 : 3, colour);
        if (!spread.ok()) return files::MakeError(files::Message::OutOfMemory);
        picture.SwapPixels(colour);
    }
    zuzuviz_image image = ToolboxImage(picture);
    const zuzuviz_status status = zuzuviz_apply(&image, &curves, context.threads);
    if (status != ZUZUVIZ_OK) return ToolboxError(status, "the curves");
    return std::nullopt;
}

OperationResult CurvesApplied(codecs::Picture& picture, const zuzuviz_curves& curves, const JobContext& context,
                              const std::string& curvesName) {
    if (auto failed = ApplyCurves(picture, curves, context, curvesName)) return Failed(*failed);
    return OperationResult();
}

std::optional<files::ToolError> SaveCurveFile(const zuzuviz_curves& curves, const std::string& path, bool mayReplace) {
    std::error_code error;
    if (!mayReplace && std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        return files::MakeError(files::Message::OutputExists, {path});
    }
    const zuzuviz_status status = zuzuviz_curves_save(&curves, path.c_str(), ZUZUVIZ_FORMAT_AUTO);
    if (status != ZUZUVIZ_OK) return files::MakeError(files::Message::WriteFailed, {path, zuzuviz_status_text(status)});
    return std::nullopt;
}

std::optional<files::ToolError> CountChanges(const codecs::Picture& picture, const zuzuviz_curves& curves,
                                             const JobContext& context, SampleChanges& changes,
                                             const std::string& curvesName) {
    if (auto mismatch = CheckDepth(picture, curves, curvesName)) return mismatch;
    const std::uint64_t pixels = std::uint64_t{picture.Width()} * picture.Height();
    const bool grey = picture.ColourChannels() == 1;
    changes = SampleChanges();
    if (zuzuviz_curves_mode(&curves) == ZUZUVIZ_LUMINANCE) {
        codecs::Picture own;
        codecs::Picture& copy = context.area != nullptr ? context.area->scratch : own;
        if (!codecs::CopyPicture(picture, copy).ok()) return files::MakeError(files::Message::OutOfMemory);
        if (auto failed = ApplyCurves(copy, curves, context)) return failed;
        changes.changed = codecs::WithSampleType(
            picture, [&](auto sample) { return ChangedSamples<decltype(sample)>(picture, copy); });
        changes.samples = pixels * picture.ColourChannels();
        return std::nullopt;
    }
    // Every pixel, transparent or not: the curves rewrite them all.
    zuzuviz_options every = zuzuviz_default_options();
    every.count_transparent = 1;
    every.threads = context.threads;
    toolbox::Histogram whole;
    if (auto failed = CountPicture(picture, every, whole)) return failed;
    // A grey picture keeps one sample a pixel unless its curves differ.
    const int channels = grey && !TablesDiffer(curves) ? 1 : 3;
    const std::size_t levels = zuzuviz_curves_levels(&curves);
    for (int c = 0; c < channels; ++c) {
        const std::uint64_t* counts = zuzuviz_histogram_counts(whole.get(), c);
        for (std::size_t level = 0; level < levels; ++level) {
            if (TableAt(curves, c, level) != level) changes.changed += counts[level];
        }
    }
    changes.samples = pixels * static_cast<std::uint64_t>(channels);
    return std::nullopt;
}

}  // namespace zuzuviz::cli
