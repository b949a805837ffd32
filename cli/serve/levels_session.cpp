#include "cli/serve/levels_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <utility>

#include "cli/batch/batch_runner.h"
#include "cli/batch/working_area.h"
#include "cli/report/report_builder.h"
#include "cli/serve/page_words.h"
#include "cli/sheets/display_text.h"
#include "cli/tone/count_notes.h"
#include "cli/tone/picture_curves.h"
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
    return LevelsProblem{IsRecipeFault(status), StatusInPageWords(status)};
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
    // Taken first: a change while the file is read shows at the next look.
    file.stamp = StampOf(file.path).value_or(FileStamp());
    Picture picture;
    if (auto failed = files::ReadPicture(file.path, decode, picture)) return failed;
    warnings = files::DamageWarnings(file.path, picture.info);
    const std::string prefix = "zuzuviz: " + file.path + ": ";
    for (const std::string& line : warnings) {
        file.warnings.push_back(
            PrintableUtf8(line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line));
    }
    file.width = picture.Width();
    file.height = picture.Height();
    file.bits = picture.BitsPerSample();
    file.channels = picture.Channels();
    if (auto failed = MakeToolboxReady(picture)) return failed;
    // Auto leaves a frame out, as enhance does, and white balance reads
    // the colours counted with the histogram.
    zuzuviz_options options = zuzuviz_default_options();
    options.threads = 0;
    options.detect_borders = 1;
    options.white_balance = ZUZUVIZ_WHITE_BALANCE_AUTO;
    zuzuviz_borders borders{};
    if (auto failed = FrameLeftOut(picture, options, borders)) return failed;
    file.frame = FrameNote(borders, picture.BitsPerSample());
    if (auto failed = CountPicture(picture, options, file.histogram)) return failed;
    file.shown = FoldedHistogram(*file.histogram);
    zuzuviz_status status = ZUZUVIZ_OK;
    file.histogram8.reset(zuzuviz_histogram_fold(file.histogram.get(), &status));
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

// The recipe's equalisation after its curves, on every core.
zuzuviz_status Equalized(zuzuviz_image& image, const LevelsRecipe& recipe) {
    return zuzuviz_equalize(&image, recipe.tilesX, recipe.tilesY, recipe.clipLimit, 0);
}

// Whether a name is free: nothing of that name, not even a dangling link.
bool NameFree(const std::string& path) {
    std::error_code error;
    return !fs::exists(fs::symlink_status(path, error));
}

LevelsProblem ChangedProblem(const LevelsFile& file) {
    return LevelsProblem{false, file.name + " changed on disk since it was loaded: reload it first", true};
}

bool ChangedOnDisk(const LevelsFile& file) { return StampOf(file.path) != std::optional<FileStamp>(file.stamp); }

// Curves that differ from channel to channel would make a grey picture
// colour: the page gives grey pictures one curve, and refuses others.
std::optional<LevelsProblem> GreyRefusal(const LevelsFile& file, const zuzuviz_curves& curves) {
    if (file.channels > 2 || zuzuviz_curves_mode(&curves) == ZUZUVIZ_LUMINANCE || SameTables(curves)) {
        return std::nullopt;
    }
    return LevelsProblem{true, file.name + " is grey: its three channels take one curve, or it would turn colour"};
}

// Pixels at 0 or at 255 in any channel of an 8-bit RGB picture.
ClippedPixels CountClipped(const Picture& picture) {
    ClippedPixels clipped;
    clipped.pixels = std::uint64_t{picture.Width()} * picture.Height();
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* row = picture.Row(y);
        for (std::uint32_t x = 0; x < picture.Width(); ++x, row += 3) {
            clipped.black += (row[0] == 0 || row[1] == 0 || row[2] == 0) ? 1 : 0;
            clipped.white += (row[0] == 255 || row[1] == 255 || row[2] == 255) ? 1 : 0;
        }
    }
    return clipped;
}

std::optional<files::ToolError> CopyArea(const Picture& picture, const CropArea& area, Picture& part) {
    if (!part.Allocate(area.width, area.height, picture.Channels(), picture.BitsPerSample()).ok()) {
        return files::MakeError(files::Message::OutOfMemory);
    }
    const std::size_t pixel = picture.BytesPerPixel();
    for (std::uint32_t y = 0; y < area.height; ++y) {
        const std::uint8_t* from = picture.Row(area.y + y) + std::size_t{area.x} * pixel;
        std::copy(from, from + std::size_t{area.width} * pixel, part.Row(y));
    }
    part.info.iccProfile = picture.info.iccProfile;
    return std::nullopt;
}

}  // namespace

std::string LevelsName(const std::string& path, int attempt, const std::string& extension) {
    const fs::path original(path);
    std::string name = original.stem().string() + "-levels";
    if (attempt > 1) name += "-" + std::to_string(attempt);
    return (original.parent_path() / (name + extension)).string();
}

std::optional<FileStamp> StampOf(const std::string& path) {
    std::error_code error;
    const std::uintmax_t bytes = fs::file_size(path, error);
    if (error) return std::nullopt;
    const fs::file_time_type modified = fs::last_write_time(path, error);
    if (error) return std::nullopt;
    return FileStamp{bytes,
                     static_cast<std::int64_t>(
                         std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count())};
}

LevelsSession::LevelsSession(std::vector<std::string> paths, codecs::DecodeOptions decode)
    : files_(paths.size()), decode_(decode) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto file = std::make_shared<LevelsFile>();
        file->path = paths[i];
        file->name = PrintableUtf8(fs::path(paths[i]).filename().string());
        files_[i] = std::move(file);
    }
}

std::shared_ptr<const LevelsFile> LevelsSession::File(std::size_t index) const {
    const std::lock_guard<std::mutex> lock(filesMutex_);
    return files_[index];
}

std::size_t LevelsSession::Load(unsigned jobs, std::ostream& err) {
    BatchSettings batch;
    batch.jobs = jobs;
    batch.doneWord = "loaded";
    const BatchSummary summary = RunBatch(
        files_.size(),
        [&](std::size_t index) {
            JobOutcome outcome;
            auto file = std::make_shared<LevelsFile>();
            file->path = files_[index]->path;
            file->name = files_[index]->name;
            file->error = LoadFile(decode_, *file, outcome.noteLines);
            if (file->error) {
                outcome.status = JobOutcome::Status::Failed;
                outcome.errorLine = files::ErrorLine(file->path, *file->error);
            }
            const std::lock_guard<std::mutex> lock(filesMutex_);
            files_[index] = std::move(file);
            return outcome;
        },
        batch, err, err);
    return summary.done;
}

void LevelsSession::Refresh() {
    for (std::size_t index = 0; index < files_.size(); ++index) {
        const std::shared_ptr<const LevelsFile> loaded = File(index);
        const std::optional<FileStamp> stamp = StampOf(loaded->path);
        // A file gone keeps what was loaded: Save says why it cannot read it.
        if (!stamp || *stamp == loaded->stamp) continue;
        auto file = std::make_shared<LevelsFile>();
        file->path = loaded->path;
        file->name = loaded->name;
        std::vector<std::string> warnings;
        file->error = LoadFile(decode_, *file, warnings);
        const std::lock_guard<std::mutex> lock(filesMutex_);
        files_[index] = std::move(file);
    }
}

std::optional<LevelsProblem> LevelsSession::Preview(std::size_t index, const LevelsRecipe& recipe,
                                                    LevelsPreview& preview) const {
    const auto start = std::chrono::steady_clock::now();
    const std::shared_ptr<const LevelsFile> kept = File(index);
    const LevelsFile& file = *kept;
    if (file.error) return ServerProblem(*file.error);
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves = RecipeCurves(recipe, *file.histogram8, 8, status);
    if (!curves) return CurvesProblem(status);
    Picture work;
    if (!codecs::CopyPicture(file.proxy, work).ok())
        return ServerProblem(files::MakeError(files::Message::OutOfMemory));
    zuzuviz_image image = ToolboxImage(work);
    status = zuzuviz_apply(&image, curves.get(), 0);
    if (status == ZUZUVIZ_OK && recipe.equalize) status = Equalized(image, recipe);
    if (status != ZUZUVIZ_OK) return CurvesProblem(status);
    if (recipe.source == LevelsRecipe::Source::Auto) {
        if (!file.frame.empty()) preview.warnings.push_back(file.frame);
        for (std::string& warning : SpikeWarnings(*curves, false)) preview.warnings.push_back(std::move(warning));
    }
    toolbox::Histogram after;
    zuzuviz_options options = zuzuviz_default_options();
    options.threads = 0;
    if (auto failed = CountPicture(work, options, after)) return ServerProblem(*failed);
    preview.clipped = CountClipped(work);
    if (auto failed = EncodeProxy(work, preview.jpeg)) return ServerProblem(*failed);
    preview.histogram = FoldedHistogram(*after);
    preview.points = recipe.source == LevelsRecipe::Source::Auto ? ShownPoints(*curves) : LevelsPoints(recipe);
    preview.curves = ShownCurves(*curves);
    preview.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return std::nullopt;
}

std::optional<LevelsProblem> LevelsSession::Save(std::size_t index, const LevelsRecipe& recipe,
                                                 std::string& saved) const {
    const std::shared_ptr<const LevelsFile> kept = File(index);
    const LevelsFile& file = *kept;
    if (file.error) return ServerProblem(*file.error);
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves = RecipeCurves(recipe, *file.histogram, static_cast<int>(file.bits), status);
    if (!curves) return CurvesProblem(status);
    if (auto refused = GreyRefusal(file, *curves)) return refused;
    return SaveWith(file, *curves, recipe, saved);
}

std::optional<LevelsProblem> LevelsSession::SaveWith(const LevelsFile& file, const zuzuviz_curves& curves,
                                                     const LevelsRecipe& recipe, std::string& saved) const {
    if (ChangedOnDisk(file)) return ChangedProblem(file);
    Picture picture;
    if (auto failed = files::ReadPicture(file.path, decode_, picture)) return ServerProblem(*failed);
    // As the tool applies curves, so that the bytes are those of `levels`.
    JobContext context;
    context.threads = ThreadsPerPicture(1);
    if (auto failed = ApplyCurves(picture, curves, context)) return ServerProblem(*failed);
    if (recipe.equalize) {
        zuzuviz_image image = ToolboxImage(picture);
        const zuzuviz_status status = Equalized(image, recipe);
        if (status != ZUZUVIZ_OK) return CurvesProblem(status);
    }

    std::optional<codecs::FileFormat> format = files::FormatOfName(file.path);
    std::string extension =
        format ? fs::path(file.path).extension().string() : files::FormatExtension(picture.info.sourceFormat);
    if (!format) format = picture.info.sourceFormat;
    if (!files::Writable(*format)) {
        // Camera raw is only read: a PNG keeps its 16 bits, profile and EXIF.
        format = codecs::FileFormat::Png;
        extension = files::FormatExtension(*format);
    }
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

std::vector<AppliedFile> LevelsSession::ApplyToAll(std::size_t index, const LevelsRecipe& recipe) const {
    const std::shared_ptr<const LevelsFile> source = File(index);
    std::vector<AppliedFile> applied(files_.size());
    toolbox::Curves found;  // Auto's, on the source picture
    zuzuviz_status status = ZUZUVIZ_OK;
    if (recipe.source == LevelsRecipe::Source::Auto && !source->error) {
        found = RecipeCurves(recipe, *source->histogram, static_cast<int>(source->bits), status);
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const std::shared_ptr<const LevelsFile> kept = File(i);
        const LevelsFile& file = *kept;
        AppliedFile& result = applied[i];
        result.name = file.name;
        if (file.error) {
            result.error = "cannot be read: " + PrintableUtf8(file.error->reason);
            continue;
        }
        toolbox::Curves own;
        const zuzuviz_curves* curves = nullptr;
        if (recipe.source == LevelsRecipe::Source::Levels) {
            own = RecipeCurves(recipe, *file.histogram, static_cast<int>(file.bits), status);
            curves = own.get();
        } else if (source->error || !found) {
            result.error =
                source->error ? "no curves: " + source->name + " cannot be read" : zuzuviz_status_text(status);
            continue;
        } else if (file.bits != source->bits) {
            result.error = "a " + std::to_string(file.bits) + "-bit picture: Auto's curves of " + source->name +
                           " are " + std::to_string(source->bits) + "-bit";
            continue;
        } else {
            curves = found.get();
        }
        if (curves == nullptr) {
            result.error = zuzuviz_status_text(status);
            continue;
        }
        std::optional<LevelsProblem> problem = GreyRefusal(file, *curves);
        if (!problem) problem = SaveWith(file, *curves, recipe, result.saved);
        if (problem) result.error = problem->message;
    }
    return applied;
}

std::optional<LevelsProblem> LevelsSession::Crop(std::size_t index, const LevelsRecipe* recipe, const CropArea& area,
                                                 std::vector<std::uint8_t>& jpeg) const {
    const std::shared_ptr<const LevelsFile> kept = File(index);
    const LevelsFile& file = *kept;
    if (file.error) return ServerProblem(*file.error);
    if (area.width == 0 || area.height == 0 || area.x >= file.width || area.y >= file.height ||
        area.width > file.width - area.x || area.height > file.height - area.y ||
        std::uint64_t{area.width} * area.height > kMaxCropPixels) {
        return LevelsProblem{true, "the area must lie inside the " + std::to_string(file.width) + " x " +
                                       std::to_string(file.height) + " picture and hold at most " +
                                       std::to_string(kMaxCropPixels) + " pixels"};
    }
    toolbox::Curves curves;
    if (recipe != nullptr) {
        zuzuviz_status status = ZUZUVIZ_OK;
        curves = RecipeCurves(*recipe, *file.histogram, static_cast<int>(file.bits), status);
        if (!curves) return CurvesProblem(status);
    }
    Picture part;
    {
        const std::lock_guard<std::mutex> lock(fullMutex_);
        if (fullOf_ != kept) {
            if (ChangedOnDisk(file)) return ChangedProblem(file);
            full_.reset();
            fullOf_.reset();
            auto picture = std::make_shared<Picture>();
            std::optional<files::ToolError> failed = files::ReadPicture(file.path, decode_, *picture);
            if (!failed) failed = MakeToolboxReady(*picture);
            if (failed) return ServerProblem(*failed);
            full_ = std::move(picture);
            fullOf_ = kept;
        }
        if (auto failed = CopyArea(*full_, area, part)) return ServerProblem(*failed);
    }
    if (curves) {
        zuzuviz_image image = ToolboxImage(part);
        const zuzuviz_status status = zuzuviz_apply(&image, curves.get(), 0);
        if (status != ZUZUVIZ_OK) return CurvesProblem(status);
    }
    Picture shown;
    if (auto failed = ShownCopy(part, shown)) return ServerProblem(*failed);
    shown.info = codecs::PictureInfo();
    shown.info.iccProfile = part.info.iccProfile;
    if (auto failed = EncodeProxy(shown, jpeg)) return ServerProblem(*failed);
    return std::nullopt;
}

std::optional<LevelsProblem> LevelsSession::SaveCurve(std::size_t index, const LevelsRecipe& recipe,
                                                      std::vector<std::string>& saved) const {
    const std::shared_ptr<const LevelsFile> kept = File(index);
    const LevelsFile& file = *kept;
    if (file.error) return ServerProblem(*file.error);
    if (recipe.equalize) return LevelsProblem{true, "equalisation is no curve: save the picture instead"};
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
