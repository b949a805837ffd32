// The operations the commands and the demo run on one Picture.  The tone
// operations run the library's own code behind the exports on 8-bit
// pictures and leave alpha untouched; the geometry runs at 8 and 16 bits
// and moves alpha with its pixels.
#ifndef ZUZUVIZ_CLI_OPERATIONS_H
#define ZUZUVIZ_CLI_OPERATIONS_H

#include <cstdint>
#include <optional>
#include <string>

#include "cli/tool_messages.h"
#include "codecs/picture.h"
#include "codecs/picture_compose.h"

namespace zuzuviz::cli {

// A rectangle in picture coordinates: x to the right and y downwards from
// the top-left corner.
struct Region {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct OperationResult {
    std::optional<ToolError> error;
    // The picture was left as it was and is not to be written.
    bool untouched = false;
    std::string note;
};

struct EnhanceSettings {
    std::uint16_t level = 5;
    bool perChannel = false;
    std::optional<Region> region;  // count the histogram here only
    bool onlyLowContrast = false;
    // Leave pictures whose black-to-white range is this many levels or more
    // untouched; 0: no such rule.
    std::uint16_t onlyRangeBelow = 0;
};

// The stretch of ZREnhanceDIB (or, per channel, ZUZuvizEnhanceDIB).
OperationResult Enhance(codecs::Picture& picture, const EnhanceSettings& settings);
// The midtone placement of ZRAdjustMidtonesForDIB; a grey picture given
// unequal midtones becomes a colour one.
OperationResult AdjustMidtones(codecs::Picture& picture, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue);

// Clockwise by 90, 180 or 270 degrees.
OperationResult RotatePicture(codecs::Picture& picture, std::int32_t angle);
// Top to bottom.
OperationResult FlipPicture(codecs::Picture& picture);
// Left to right.
OperationResult FlopPicture(codecs::Picture& picture);
OperationResult InvertPicture(codecs::Picture& picture);
// To width x height, or with `keepAspect` to the largest size that fits
// that box with the picture's proportions.
OperationResult ResamplePicture(codecs::Picture& picture, std::int32_t width, std::int32_t height,
                                bool keepAspect);
OperationResult MakeThumbnail(codecs::Picture& picture, const codecs::ThumbnailSettings& settings);

// The message for a result code of the three exports.
std::optional<ToolError> ErrorOfEnhanceResult(int result, bool perChannel, bool midtones);

}  // namespace zuzuviz::cli

#endif
