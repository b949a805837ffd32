#include "cli/tone/tone_sheets.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "cli/sheets/sheet_module.h"
#include "cli/tone/toolbox_picture.h"
#include "codecs/picture_channels.h"
#include "files/files.h"

namespace zuzuviz::cli {
namespace {

using codecs::Picture;

// A percentage or level as people write it: no trailing zeros.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string shown = text;
    while (!shown.empty() && shown.back() == '0') shown.pop_back();
    if (!shown.empty() && shown.back() == '.') shown.pop_back();
    return shown;
}

std::string DescribeClips(double black, double white) {
    if (black == 0 && white == 0) return "nothing clipped";
    if (black == white) return Number(black) + " % clipped at each end";
    return Number(black) + " % clipped at the dark end, " + Number(white) + " % at the light end";
}

std::string DescribeMode(zuzuviz_mode mode) {
    switch (mode) {
        case ZUZUVIZ_PER_CHANNEL:
            return "black and white points per channel";
        case ZUZUVIZ_LUMINANCE:
            return "points per channel with the brightness of one curve for all";
        default:
            return "one curve for all channels";
    }
}

// The sheet's pictures and numbers, owned together so that the views in
// `content` stay valid.
struct SheetSources {
    Picture work;  // the picture as the toolbox walks it, then after the curves
    Picture shownBefore;
    Picture shownAfter;
    SheetContent content;
};

std::optional<files::ToolError> Prepare(const Picture& picture, const zuzuviz_options& options, SheetSources& sources) {
    if (!codecs::CopyPicture(picture, sources.work).ok()) return files::MakeError(files::Message::OutOfMemory);
    if (auto failed = MakeToolboxReady(sources.work)) return failed;
    if (auto failed = ShownCopy(sources.work, sources.shownBefore)) return failed;

    toolbox::Histogram before;
    if (auto failed = CountPicture(sources.work, options, before)) return failed;
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves(zuzuviz_curves_from_histogram(before.get(), &options, &status));
    if (!curves) return ToolboxError(status, "the analysis");
    zuzuviz_image image = ToolboxImage(sources.work);
    status = zuzuviz_apply(&image, curves.get(), options.threads);
    if (status != ZUZUVIZ_OK) return ToolboxError(status, "the curves");
    if (auto failed = ShownCopy(sources.work, sources.shownAfter)) return failed;

    // The after histogram counts every pixel the before one did, so that
    // the two compare: the region and mask limit the counting of both.
    toolbox::Histogram after;
    if (auto failed = CountPicture(sources.work, options, after)) return failed;

    SheetContent& content = sources.content;
    content.subtitle = DescribeToneOptions(options);
    content.before = SheetSide{ViewOf(sources.shownBefore), FoldedHistogram(*before)};
    content.after = SheetSide{ViewOf(sources.shownAfter), FoldedHistogram(*after)};
    content.points = ShownPoints(*curves);
    content.curves = ShownCurves(*curves);
    return std::nullopt;
}

// The sheet as an 8-bit RGB picture for the tool's PNG encoder.
std::optional<files::ToolError> ToPicture(const SheetPixels& sheet, Picture& picture) {
    if (!picture.Allocate(sheet.width, sheet.height, 3, 8).ok()) return files::MakeError(files::Message::OutOfMemory);
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(sheet.width);
    for (std::uint32_t y = 0; y < sheet.height; ++y) {
        const std::uint8_t* row = sheet.rgb.data() + y * sheet.stride;
        std::copy(row, row + rowBytes, picture.Row(y));
    }
    picture.info = codecs::PictureInfo();
    return std::nullopt;
}

}  // namespace

zuzuviz_options LevelOptions(std::uint16_t level, bool perChannel) {
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = perChannel ? ZUZUVIZ_PER_CHANNEL : ZUZUVIZ_COMBINED;
    // Tenths of a per cent, rounded to the toolbox's grid of thousandths.
    options.clip_black = options.clip_white = std::round(level * 100.0) / 1000.0;
    return options;
}

std::string DescribeToneOptions(const zuzuviz_options& options) {
    std::string words =
        "Auto levels, " + DescribeClips(options.clip_black, options.clip_white) + ", " + DescribeMode(options.mode);
    if (options.gamma > 0) words += ", gamma " + Number(options.gamma);
    if (options.gamma == 0 && options.midtone != 50) words += ", midtone at " + Number(options.midtone) + " %";
    if (options.output_black != 0 || options.output_white != 255) {
        words += ", output " + Number(options.output_black) + " to " + Number(options.output_white);
    }
    if (options.strength != 100) words += ", at " + Number(options.strength) + " % strength";
    return words;
}

std::optional<files::ToolError> WriteToneSheet(const Picture& picture, const std::string& fileName,
                                               const zuzuviz_options& options, const std::string& path,
                                               bool mayReplace) {
    SheetSources sources;
    if (auto failed = Prepare(picture, options, sources)) return failed;
    sources.content.title = fileName;
    SheetPixels pixels;
    if (std::optional<SheetProblem> problem = DrawSheetOnDemand(sources.content, pixels)) {
        return files::MakeError(files::Message::SheetFailed, {problem->message});
    }
    Picture sheet;
    if (auto failed = ToPicture(pixels, sheet)) return failed;
    return files::WriteSafely(path, mayReplace, [&](const std::string& temporary) {
        return files::WritePicture(sheet, codecs::FileFormat::Png, temporary, path, files::EncoderSettings());
    });
}

}  // namespace zuzuviz::cli
