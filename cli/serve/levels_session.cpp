#include "cli/serve/levels_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/batch/batch_runner.h"
#include "cli/report/report_builder.h"
#include "cli/sheets/display_text.h"
#include "cli/tone/toolbox_picture.h"
#include "codecs/jpeg_codec.h"
#include "codecs/picture_channels.h"
#include "codecs/picture_resample.h"
#include "files/files.h"

namespace zuzuviz::cli {
namespace {

namespace fs = std::filesystem;
using codecs::Picture;

constexpr int kProxyJpegQuality = 90;
constexpr int kNameAttempts = 1000;

LevelsProblem ServerProblem(const files::ToolError& error) { return LevelsProblem{false, error.reason}; }

LevelsProblem CurvesProblem(zuzuviz_status status) {
    return LevelsProblem{IsRecipeFault(status), zuzuviz_status_text(status)};
}

std::optional<files::ToolError> EncodeProxy(const Picture& picture, std::vector<std::uint8_t>& jpeg) {
    codecs::JpegSettings settings;
    settings.quality = kProxyJpegQuality;
    // Full colour resolution: the page is for judging colour.
    settings.subsampling = codecs::JpegSubsampling::Yuv444;
    std::string detail;
    if (codecs::EncodeJpeg(picture, settings, jpeg, detail) != codecs::EncodeStatus::Ok) {
        return files::MakeError(files::Message::EncodeFailed, {"the preview", detail});
    }
    return std::nullopt;
}

std::optional<files::ToolError> MakeProxy(const Picture& picture, Picture& proxy) {
    codecs::PictureSize size{picture.Width(), picture.Height()};
    if (size.width > kProxySide || size.height > kProxySide) {
        size = codecs::FitInsideBox(size.width, size.height, kProxySide, kProxySide);
    }
    Picture scaled;
    const codecs::DecodeResult result = codecs::ResamplePicture(picture, size.width, size.height, scaled);
    if (!result.ok()) return files::MakeError(files::Message::OutOfMemory);
    if (auto failed = ShownCopy(scaled, proxy)) return failed;
    // The preview shows the samples as the tool sees them: no EXIF
    // orientation for a browser to apply, but the colour profile kept.
    proxy.info = codecs::PictureInfo();
    proxy.info.iccProfile = picture.info.iccProfile;
    return std::nullopt;
}

// `warnings`: a line for each damage a file read with --accept-damaged has.
std::optional<files::ToolError> LoadFile(const codecs::DecodeOptions& decode, LevelsFile& file,
                                         std::vector<std::string>& warnings) {
    Picture picture;
    if (auto failed = files::ReadPicture(file.path, decode, picture)) return failed;
    warnings = files::DamageWarnings(file.path, picture.info);
    file.width = picture.Width();
    file.height = picture.Height();
    file.bits = picture.BitsPerSample();
    file.channels = picture.Channels();
    if (auto failed = MakeToolboxReady(picture)) return failed;
    zuzuviz_options options = zuzuviz_default_options();
    options.threads = 0;
    if (auto failed = CountPicture(picture, options, file.histogram)) return failed;
    file.shown = FoldedHistogram(*file.histogram);
    zuzuviz_status status = ZUZUVIZ_OK;
    file.histogram8.reset(
        zuzuviz_histogram_from_counts(file.shown[0].data(), file.shown[1].data(), file.shown[2].data(), 256, &status));
    if (!file.histogram8) return ToolboxError(status, "the histogram");
    if (auto failed = MakeProxy(picture, file.proxy)) return failed;
    return EncodeProxy(file.proxy, file.proxyJpeg);
}

// Files this save made itself (created exclusively), so nobody else's.
void RemoveWritten(const std::vector<std::string>& written) {
    for (const std::string& path : written) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

bool SameTables(const zuzuviz_curves& curves) {
    const std::size_t levels = zuzuviz_curves_levels(&curves);
    if (const std::uint8_t* red = zuzuviz_curves_table8(&curves, 0)) {
        const std::uint8_t* green = zuzuviz_curves_table8(&curves, 1);
        const std::uint8_t* blue = zuzuviz_curves_table8(&curves, 2);
        return std::equal(red, red + levels, green) && std::equal(red, red + levels, blue);
    }
    const std::uint16_t* red = zuzuviz_curves_table16(&curves, 0);
    const std::uint16_t* green = zuzuviz_curves_table16(&curves, 1);
    const std::uint16_t* blue = zuzuviz_curves_table16(&curves, 2);
    return red && green && blue && std::equal(red, red + levels, green) && std::equal(red, red + levels, blue);
}

StretchPoints LevelsPoints(const LevelsRecipe& recipe) {
    PointPair pairs[3];
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const auto level = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
        pairs[channel] = {level(recipe.levels[channel].black), level(recipe.levels[channel].white)};
    }
    const bool alike = pairs[0].black == pairs[1].black && pairs[0].black == pairs[2].black &&
                       pairs[0].white == pairs[1].white && pairs[0].white == pairs[2].white;
    return alike ? StretchPoints::ForAll(pairs[0]) : StretchPoints::PerChannel(pairs[0], pairs[1], pairs[2]);
}

// Whether a name is free: nothing of that name, not even a dangling link.
bool NameFree(const std::string& path) {
    std::error_code error;
    return !fs::exists(fs::symlink_status(path, error));
}

}  // namespace

std::string LevelsName(const std::string& path, int attempt, const std::string& extension) {
    const fs::path original(path);
    std::string name = original.stem().string() + "-levels";
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return (original.parent_path() / (name + extension)).string();
}

LevelsSession::LevelsSession(std::vector<std::string> paths, codecs::DecodeOptions decode)
    : files_(paths.size()), decode_(decode) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        files_[i].path = paths[i];
        files_[i].name = PrintableUtf8(fs::path(paths[i]).filename().string());
    }
}

std::size_t LevelsSession::Load(unsigned jobs, std::ostream& err) {
    BatchSettings batch;
    batch.jobs = jobs;
    batch.doneWord = "loaded";
    const BatchSummary summary = RunBatch(
        files_.size(),
        [&](std::size_t index) {
            JobOutcome outcome;
            LevelsFile& file = files_[index];
            file.error = LoadFile(decode_, file, outcome.noteLines);
            if (file.error) {
                outcome.status = JobOutcome::Status::Failed;
                outcome.errorLine = files::ErrorLine(file.path, *file.error);
            }
            return outcome;
        },
        batch, err, err);
    return summary.done;
}

std::optional<LevelsProblem> LevelsSession::Preview(std::size_t index, const LevelsRecipe& recipe,
                                                    LevelsPreview& preview) const {
    const auto start = std::chrono::steady_clock::now();
    const LevelsFile& file = files_[index];
    if (file.error) return ServerProblem(*file.error);
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves = RecipeCurves(recipe, *file.histogram8, 8, status);
    if (!curves) return CurvesProblem(status);
    Picture work;
    if (!codecs::CopyPicture(file.proxy, work).ok())
        return ServerProblem(files::MakeError(files::Message::OutOfMemory));
    zuzuviz_image image = ToolboxImage(work);
    status = zuzuviz_apply(&image, curves.get(), 0);
    if (status != ZUZUVIZ_OK) return CurvesProblem(status);
    toolbox::Histogram after;
    zuzuviz_options options = zuzuviz_default_options();
    options.threads = 0;
    if (auto failed = CountPicture(work, options, after)) return ServerProblem(*failed);
    if (auto failed = EncodeProxy(work, preview.jpeg)) return ServerProblem(*failed);
    preview.histogram = FoldedHistogram(*after);
    preview.points = recipe.source == LevelsRecipe::Source::Auto ? ShownPoints(*curves) : LevelsPoints(recipe);
    preview.curves = ShownCurves(*curves);
    preview.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return std::nullopt;
}

std::optional<LevelsProblem> LevelsSession::Save(std::size_t index, const LevelsRecipe& recipe,
                                                 std::string& saved) const {
    const LevelsFile& file = files_[index];
    if (file.error) return ServerProblem(*file.error);
    Picture picture;
    if (auto failed = files::ReadPicture(file.path, decode_, picture)) return ServerProblem(*failed);
    if (auto failed = MakeToolboxReady(picture)) return ServerProblem(*failed);
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves =
        RecipeCurves(recipe, *file.histogram, static_cast<int>(picture.BitsPerSample()), status);
    if (!curves) return CurvesProblem(status);
    if (picture.Channels() == 1 && !SameTables(*curves)) {
        // Curves that differ per channel make a grey picture colour.
        Picture colour;
        if (!codecs::ConvertChannels(picture, 3, colour).ok())
            return ServerProblem(files::MakeError(files::Message::OutOfMemory));
        picture.SwapPixels(colour);
    }
    zuzuviz_image image = ToolboxImage(picture);
    status = zuzuviz_apply(&image, curves.get(), 0);
    if (status != ZUZUVIZ_OK) return CurvesProblem(status);

    std::optional<codecs::FileFormat> format = files::FormatOfName(file.path);
    const std::string extension =
        format ? fs::path(file.path).extension().string() : files::FormatExtension(picture.info.sourceFormat);
    if (!format) format = picture.info.sourceFormat;
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        const std::string target = LevelsName(file.path, attempt, extension);
        if (!NameFree(target)) continue;
        const std::optional<files::ToolError> failed =
            files::WriteSafely(target, false, [&](const std::string& temporary) {
                return files::WritePicture(picture, *format, temporary, target, files::EncoderSettings());
            });
        if (failed && failed->message == files::Message::OutputExists) continue;  // taken meanwhile
        if (failed) return ServerProblem(*failed);
        saved = PrintableUtf8(fs::path(target).filename().string());
        return std::nullopt;
    }
    return LevelsProblem{false, "no free name beside " + file.name};
}

std::optional<LevelsProblem> LevelsSession::SaveCurve(std::size_t index, const LevelsRecipe& recipe,
                                                      std::vector<std::string>& saved) const {
    const LevelsFile& file = files_[index];
    if (file.error) return ServerProblem(*file.error);
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves = RecipeCurves(recipe, *file.histogram, static_cast<int>(file.bits), status);
    if (!curves) return CurvesProblem(status);
    struct Text {
        const char* extension;
        zuzuviz_curve_format format;
        std::string text;
    };
    std::vector<Text> texts{{".json", ZUZUVIZ_FORMAT_JSON, {}}};
    if (zuzuviz_curves_mode(curves.get()) != ZUZUVIZ_LUMINANCE) texts.push_back({".cube", ZUZUVIZ_FORMAT_CUBE, {}});
    for (Text& text : texts) {
        std::size_t length = 0;
        zuzuviz_curves_write(curves.get(), text.format, nullptr, 0, &length);
        text.text.resize(length);
        status = zuzuviz_curves_write(curves.get(), text.format, text.text.data(), length, &length);
        if (status != ZUZUVIZ_OK) return CurvesProblem(status);
    }
    for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
        bool free = true;
        for (const Text& text : texts) free = free && NameFree(LevelsName(file.path, attempt, text.extension));
        if (!free) continue;
        saved.clear();
        std::vector<std::string> written;
        bool taken = false;
        for (const Text& text : texts) {
            const std::string target = LevelsName(file.path, attempt, text.extension);
            const std::optional<files::ToolError> failed = files::WriteTextSafely(target, text.text, false);
            if (failed && failed->message == files::Message::OutputExists) {
                taken = true;
                break;
            }
            if (failed) {
                RemoveWritten(written);
                return ServerProblem(*failed);
            }
            written.push_back(target);
            saved.push_back(PrintableUtf8(fs::path(target).filename().string()));
        }
        if (!taken) return std::nullopt;
        // Another save took this number's second name: the pair moves on
        // together, so the half already written goes.
        RemoveWritten(written);
    }
    return LevelsProblem{false, "no free names beside " + file.name};
}

}  // namespace zuzuviz::cli
