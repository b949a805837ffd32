// The library's operations on one Picture, as the commands and the demo
// run them.  Alpha is kept beside the pixels: the tone operations leave it
// untouched, the geometry operations move it with the pixels.
#ifndef ZUZUVIZ_CLI_OPERATIONS_H
#define ZUZUVIZ_CLI_OPERATIONS_H

#include <cstdint>
#include <optional>
#include <string>

#include "cli/tool_messages.h"
#include "codecs/picture.h"
#include "platform/win32.h"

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
};

OperationResult Enhance(codecs::Picture& picture, const EnhanceSettings& settings);
OperationResult AdjustMidtones(codecs::Picture& picture, std::uint8_t red, std::uint8_t green,
                               std::uint8_t blue);
OperationResult RotatePicture(codecs::Picture& picture, std::int32_t angle);
OperationResult FlipPicture(codecs::Picture& picture);
OperationResult InvertPicture(codecs::Picture& picture);
OperationResult ResamplePicture(codecs::Picture& picture, std::int32_t width, std::int32_t height,
                                bool keepAspect);

struct ThumbnailSettings {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool fit = false;
    bool center = false;
    bool stretch = false;
    std::int32_t frameWidth = 0;
    COLORREF frameColor = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
};

// The picture drawn with DIBImage::Draw into a canvas of the given size;
// the canvas is opaque, so alpha is dropped.
OperationResult MakeThumbnail(codecs::Picture& picture, const ThumbnailSettings& settings);

// The message for a result code of the three exports.
std::optional<ToolError> ErrorOfEnhanceResult(int result, bool perChannel, bool midtones);

}  // namespace zuzuviz::cli

#endif
