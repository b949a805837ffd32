#include "cli/operations.h"

#include <zuzuviz/zuzuviz.h>

#include <functional>

#include "dib/device_bridge.h"
#include "exports/enhancement_driver.h"
#include "tone/tone_levels.h"

namespace zuzuviz::cli {
namespace {

using codecs::Picture;

OperationResult Failed(ToolError error) {
    OperationResult result;
    result.error = std::move(error);
    return result;
}

// Runs an export on the picture's block.  The export leaves one lock of
// its own on the block (every result but BadImage); the picture keeps
// exactly one, so that one is given back.
int CallExport(Picture& picture, const std::function<EnhanceResult(HGLOBAL)>& exported) {
    HGLOBAL handle = picture.GetHandle();
    const EnhanceResult result = exported(handle);
    if (result != ZR_BadImage) GlobalUnlock(handle);
    return result;
}

// Runs a geometry operation on the picture and the same one on its alpha.
OperationResult MoveWithAlpha(Picture& picture, const char* name,
                              const std::function<int(DIBImage&)>& operation) {
    DIBImage alpha;
    const bool hasAlpha = !picture.extras.alpha.empty();
    if (hasAlpha && !codecs::PlaneToImage(picture.extras.alpha, picture.GetWidth(),
                                          picture.GetHeight(), alpha)) {
        return Failed(MakeError(Message::OutOfMemory));
    }
    if (!operation(picture)) return Failed(MakeError(Message::OperationFailed, {name}));
    if (hasAlpha) {
        if (!operation(alpha) || alpha.GetWidth() != picture.GetWidth() ||
            alpha.GetHeight() != picture.GetHeight() ||
            !codecs::ImageToPlane(alpha, picture.extras.alpha)) {
            return Failed(MakeError(Message::OperationFailed, {std::string(name) + " of the alpha"}));
        }
    }
    return OperationResult();
}

std::string DescribeRegion(const Region& region) {
    return std::to_string(region.x) + "," + std::to_string(region.y) + "," +
           std::to_string(region.width) + "," + std::to_string(region.height);
}

bool RegionInside(const Region& region, std::int32_t width, std::int32_t height) {
    const std::int64_t right = static_cast<std::int64_t>(region.x) + region.width;
    const std::int64_t bottom = static_cast<std::int64_t>(region.y) + region.height;
    return region.x >= 0 && region.y >= 0 && region.width > 0 && region.height > 0 &&
           right <= width && bottom <= height;
}

}  // namespace

std::optional<ToolError> ErrorOfEnhanceResult(int result, bool perChannel, bool midtones) {
    switch (result) {
        case ZR_Ok: return std::nullopt;
        case ZR_BadLevel: return MakeError(Message::BadLevel);
        case ZR_BadImage: return MakeError(Message::BadImage);
        case ZR_NoHistogram: return MakeError(Message::NoHistogram);
        case ZR_CurveFailed:
            if (midtones) return MakeError(Message::MidtoneRange);
            return MakeError(perChannel ? Message::ChannelUniform : Message::NothingToStretch);
        default: return MakeError(Message::OperationFailed, {"enhancement"});
    }
}

OperationResult Enhance(Picture& picture, const EnhanceSettings& settings) {
    if (!settings.region && !settings.onlyLowContrast) {
        const std::uint16_t level = settings.level;
        const int result = CallExport(picture, [&](HGLOBAL handle) {
            return settings.perChannel ? ZUZuvizEnhanceDIB(handle, level) : ZREnhanceDIB(handle, level);
        });
        OperationResult outcome;
        outcome.error = ErrorOfEnhanceResult(result, settings.perChannel, false);
        return outcome;
    }

    // The exports count the whole picture; a region or a verdict needs the
    // histogram first, so the same operations run here on the counted one.
    Region region{0, 0, picture.GetWidth(), picture.GetHeight()};
    if (settings.region) {
        region = *settings.region;
        if (!RegionInside(region, picture.GetWidth(), picture.GetHeight())) {
            return Failed(MakeError(Message::RegionOutside,
                                    {DescribeRegion(region), std::to_string(picture.GetWidth()) + "x" +
                                                                 std::to_string(picture.GetHeight())}));
        }
    }
    ToneLevels levels;
    // Rows are counted from the bottom of the stored picture.
    const std::int32_t firstRow = picture.GetHeight() - region.y - region.height;
    if (!levels.AccumulateHistogram(picture, region.x, firstRow, region.width, region.height, 0, 1)) {
        return Failed(MakeError(Message::NoHistogram));
    }
    if (settings.onlyLowContrast && !levels.IsLowContrast()) {
        OperationResult untouched;
        untouched.untouched = true;
        untouched.note = "not low in contrast: left untouched";
        return untouched;
    }
    const EnhanceResult result = settings.perChannel
                                     ? DoColorEnhance(picture, levels, settings.level)
                                     : DoEnhance(picture, levels, settings.level);
    OperationResult outcome;
    outcome.error = ErrorOfEnhanceResult(result, settings.perChannel, false);
    return outcome;
}

OperationResult AdjustMidtones(Picture& picture, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue) {
    const int result = CallExport(
        picture, [&](HGLOBAL handle) { return ZRAdjustMidtonesForDIB(handle, red, green, blue); });
    OperationResult outcome;
    outcome.error = ErrorOfEnhanceResult(result, false, true);
    return outcome;
}

OperationResult RotatePicture(Picture& picture, std::int32_t angle) {
    return MoveWithAlpha(picture, "Rotate", [angle](DIBImage& image) { return image.Rotate(angle); });
}

OperationResult FlipPicture(Picture& picture) {
    return MoveWithAlpha(picture, "FlipVertical", [](DIBImage& image) { return image.FlipVertical(); });
}

OperationResult InvertPicture(Picture& picture) {
    if (!picture.Invert()) return Failed(MakeError(Message::OperationFailed, {"Invert"}));
    return OperationResult();
}

OperationResult ResamplePicture(Picture& picture, std::int32_t width, std::int32_t height,
                                bool keepAspect) {
    return MoveWithAlpha(picture, "Resample", [=](DIBImage& image) {
        return image.Resample(width, height, keepAspect ? 1 : 0);
    });
}

OperationResult MakeThumbnail(Picture& picture, const ThumbnailSettings& settings) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return Failed(MakeError(Message::OperationFailed, {"GetDC"}));
    HDC canvas = CreateCompatibleDC(screen);
    HBITMAP bitmap = canvas != nullptr
                         ? CreateCompatibleBitmap(screen, settings.width, settings.height)
                         : nullptr;
    HGDIOBJ previous = bitmap != nullptr ? SelectObject(canvas, bitmap) : nullptr;
    HGLOBAL captured = nullptr;
    int drawn = 0;
    if (previous != nullptr) {
        // The background: a one-pixel picture stretched over the canvas.
        DIBImage background;
        background.Create(1, 1, 24);
        if (std::uint8_t* pixel = background.GetRow(0)) {
            pixel[0] = GetBValue(settings.background);
            pixel[1] = GetGValue(settings.background);
            pixel[2] = GetRValue(settings.background);
            background.Draw(canvas, 0, 0, settings.width, settings.height, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        }
        drawn = picture.Draw(canvas, 0, 0, settings.width, settings.height, settings.frameWidth,
                             settings.frameColor, settings.center ? 1 : 0, settings.fit ? 1 : 0, 0, 0,
                             0, 0, settings.stretch ? 1 : 0);
        if (drawn) captured = CaptureBitmapAsDIB(bitmap, BI_RGB, 24, nullptr, DIB_RGB_COLORS);
        SelectObject(canvas, previous);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (canvas != nullptr) DeleteDC(canvas);
    ReleaseDC(nullptr, screen);

    if (!drawn) return Failed(MakeError(Message::OperationFailed, {"Draw"}));
    if (captured == nullptr) return Failed(MakeError(Message::OperationFailed, {"CaptureBitmapAsDIB"}));
    if (!picture.AttachHandle(captured)) {
        GlobalFree(captured);
        return Failed(MakeError(Message::OutOfMemory));
    }
    codecs::PictureExtras& extras = picture.extras;
    extras.alpha.clear();
    if (extras.layout == codecs::PixelLayout::Rgba) extras.layout = codecs::PixelLayout::Rgb;
    if (extras.layout == codecs::PixelLayout::GreyAlpha) extras.layout = codecs::PixelLayout::Grey;
    for (codecs::PaletteEntry& entry : extras.palette) entry.alpha = 255;
    return OperationResult();
}

}  // namespace zuzuviz::cli
