// The geometry the commands and the demo run on one picture, at 8 and 16
// bits, moving alpha with its pixels.
#ifndef ZUZUVIZ_CLI_GEOMETRY_GEOMETRY_H
#define ZUZUVIZ_CLI_GEOMETRY_GEOMETRY_H

#include <cstdint>

#include "cli/batch/operation.h"
#include "codecs/picture.h"
#include "codecs/picture_compose.h"

namespace zuzuviz::cli {

// Clockwise by 90, 180 or 270 degrees.
OperationResult RotatePicture(codecs::Picture& picture, std::int32_t angle);
// Top to bottom.
OperationResult FlipPicture(codecs::Picture& picture);
// Left to right.
OperationResult FlopPicture(codecs::Picture& picture);
OperationResult InvertPicture(codecs::Picture& picture);
// To width x height, or with `keepAspect` to the largest size that fits
// that box with the picture's proportions.
OperationResult ResamplePicture(codecs::Picture& picture, std::int32_t width, std::int32_t height, bool keepAspect);
OperationResult MakeThumbnail(codecs::Picture& picture, const codecs::ThumbnailSettings& settings);

}  // namespace zuzuviz::cli

#endif
