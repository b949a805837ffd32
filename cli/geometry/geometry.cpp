#include "cli/geometry/geometry.h"

#include "codecs/picture_geometry.h"
#include "codecs/picture_resample.h"

namespace zuzuviz::cli {
namespace {

using codecs::DecodeResult;
using codecs::DecodeStatus;
using codecs::Picture;

// The tool's message for a picture operation that could not be done.
OperationResult FromPictureResult(const DecodeResult& result, const char* operation) {
    switch (result.status) {
        case DecodeStatus::Ok:
            return OperationResult();
        case DecodeStatus::OutOfMemory:
            return Failed(files::MakeError(files::Message::OutOfMemory));
        case DecodeStatus::TooLarge:
            return Failed(files::MakeError(files::Message::TooLarge, {result.detail}));
        default:
            break;
    }
    return Failed(files::MakeError(files::Message::OperationFailed, {std::string(operation) + ": " + result.detail}));
}

}  // namespace

OperationResult RotatePicture(Picture& picture, std::int32_t angle) {
    if (angle == 180) {
        codecs::TurnHalf(picture);
        return OperationResult();
    }
    if (angle != 90 && angle != 270) {
        return Failed(files::MakeError(files::Message::OperationFailed, {"rotate by " + std::to_string(angle)}));
    }
    Picture turned;
    const DecodeResult result =
        angle == 90 ? codecs::TurnQuarterClockwise(picture, turned) : codecs::TurnQuarterAnticlockwise(picture, turned);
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

OperationResult ResamplePicture(Picture& picture, std::int32_t width, std::int32_t height, bool keepAspect) {
    if (width <= 0 || height <= 0) {
        return Failed(files::MakeError(files::Message::OperationFailed, {"resample to no pixels"}));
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
