#include "cli/operations.h"

#include <zuzuviz/zuzuviz.h>

#include "cli/contrast_triage.h"
#include "cli/picture_pixels.h"
#include "codecs/picture_channels.h"
#include "codecs/picture_geometry.h"
#include "codecs/picture_resample.h"
#include "exports/enhancement_driver.h"

namespace zuzuviz::cli {
namespace {

using codecs::DecodeResult;
using codecs::DecodeStatus;
using codecs::Picture;

OperationResult Failed(ToolError error) {
    OperationResult result;
    result.error = std::move(error);
    return result;
}

// The tool's message for a picture operation that could not be done.
OperationResult FromPictureResult(const DecodeResult& result, const char* operation) {
    switch (result.status) {
        case DecodeStatus::Ok: return OperationResult();
        case DecodeStatus::OutOfMemory: return Failed(MakeError(Message::OutOfMemory));
        case DecodeStatus::TooLarge: return Failed(MakeError(Message::TooLarge, {result.detail}));
        default: break;
    }
    return Failed(MakeError(Message::OperationFailed, {std::string(operation) + ": " + result.detail}));
}

std::string DescribeRegion(const Region& region) {
    return std::to_string(region.x) + "," + std::to_string(region.y) + "," +
           std::to_string(region.width) + "," + std::to_string(region.height);
}

bool RegionInside(const Region& region, std::uint32_t width, std::uint32_t height) {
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
    if (auto refused = RefuseForTones(picture)) return Failed(*refused);
    // The exports' road: count (the whole picture, or the region), then
    // stretch every pixel.
    Region region{0, 0, static_cast<std::int32_t>(picture.Width()),
                  static_cast<std::int32_t>(picture.Height())};
    if (settings.region) {
        region = *settings.region;
        if (!RegionInside(region, picture.Width(), picture.Height())) {
            return Failed(MakeError(Message::RegionOutside,
                                    {DescribeRegion(region), std::to_string(picture.Width()) + "x" +
                                                                 std::to_string(picture.Height())}));
        }
    }
    PicturePixelImage pixels(picture);
    PictureToneLevels levels(picture);
    if (!levels.AccumulateHistogram(pixels, region.x, region.y, region.width, region.height, 0, 1)) {
        return Failed(MakeError(Message::NoHistogram));
    }
    if (std::optional<std::string> note = TriageNote(levels, settings)) {
        OperationResult untouched;
        untouched.untouched = true;
        untouched.note = *note;
        return untouched;
    }
    const EnhanceResult result = settings.perChannel
                                     ? DoColorEnhance(pixels, levels, settings.level)
                                     : DoEnhance(pixels, levels, settings.level);
    OperationResult outcome;
    outcome.error = ErrorOfEnhanceResult(result, settings.perChannel, false);
    return outcome;
}

OperationResult AdjustMidtones(Picture& picture, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue) {
    if (auto refused = RefuseForTones(picture)) return Failed(*refused);
    if (picture.ColourChannels() == 1 && (red != green || green != blue)) {
        // Different curves per channel turn grey into colour.
        Picture colour;
        const DecodeResult spread =
            codecs::ConvertChannels(picture, picture.HasAlpha() ? 4 : 3, colour);
        if (!spread.ok()) return FromPictureResult(spread, "midtones");
        picture.SwapPixels(colour);
    }
    PicturePixelImage pixels(picture);
    PictureToneLevels levels(picture);
    if (!levels.AccumulateHistogram(pixels, 0, 0, 0, 0, 0, 1)) {
        return Failed(MakeError(Message::NoHistogram));
    }
    const std::uint8_t midtones[3] = {red, green, blue};
    const EnhanceResult result =
        DoAdjustMidtones(pixels, levels, reinterpret_cast<std::uintptr_t>(midtones));
    OperationResult outcome;
    outcome.error = ErrorOfEnhanceResult(result, false, true);
    return outcome;
}

OperationResult RotatePicture(Picture& picture, std::int32_t angle) {
    if (angle == 180) {
        codecs::TurnHalf(picture);
        return OperationResult();
    }
    if (angle != 90 && angle != 270) {
        return Failed(MakeError(Message::OperationFailed, {"rotate by " + std::to_string(angle)}));
    }
    Picture turned;
    const DecodeResult result = angle == 90 ? codecs::TurnQuarterClockwise(picture, turned)
                                            : codecs::TurnQuarterAnticlockwise(picture, turned);
    if (!result.ok()) return FromPictureResult(result, "rotate");
    picture.SwapPixels(turned);
    return OperationResult();
}

OperationResult FlipPicture(Picture& picture) {
    codecs::FlipTopToBottom(picture);
    return OperationResult();
}

OperationResult FlopPicture(Picture& picture) {
    codecs::FlopLeftToRight(picture);
    return OperationResult();
}

OperationResult InvertPicture(Picture& picture) {
    codecs::InvertColours(picture);
    return OperationResult();
}

OperationResult ResamplePicture(Picture& picture, std::int32_t width, std::int32_t height,
                                bool keepAspect) {
    if (width <= 0 || height <= 0) {
        return Failed(MakeError(Message::OperationFailed, {"resample to no pixels"}));
    }
    codecs::PictureSize size{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    if (keepAspect) size = codecs::FitInsideBox(picture.Width(), picture.Height(), size.width, size.height);
    Picture resampled;
    const DecodeResult result = codecs::ResamplePicture(picture, size.width, size.height, resampled);
    if (!result.ok()) return FromPictureResult(result, "resample");
    picture.SwapPixels(resampled);
    return OperationResult();
}

OperationResult MakeThumbnail(Picture& picture, const codecs::ThumbnailSettings& settings) {
    Picture thumbnail;
    const DecodeResult result = codecs::MakeThumbnail(picture, settings, thumbnail);
    if (!result.ok()) return FromPictureResult(result, "thumbnail");
    // The thumbnail's information says what it is now: opaque.
    picture = std::move(thumbnail);
    return OperationResult();
}

}  // namespace zuzuviz::cli
