// The operations the commands and the demo run on one Picture.  The tone
// operations run the tone toolbox on the picture's samples at 8 and 16
// bits and leave alpha untouched (at a level's clips and at 8 bits, the
// exports' own bytes); the geometry runs at 8 and 16 bits and moves alpha
// with its pixels.
#ifndef ZUZUVIZ_CLI_OPERATIONS_H
#define ZUZUVIZ_CLI_OPERATIONS_H

#include <zuzuviz/toolbox.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/tone_settings.h"
#include "cli/working_area.h"
#include "codecs/picture.h"
#include "codecs/picture_compose.h"
#include "files/messages.h"

namespace zuzuviz::cli {

struct OperationResult {
    std::optional<files::ToolError> error;
    // The picture was left as it was and is not to be written.
    bool untouched = false;
    // Said on stdout after the file's name, whether written or not.
    std::string note;
};

struct EnhanceSettings : ToneSettings {
    bool onlyLowContrast = false;
    // Leave pictures whose black-to-white range is this many levels or more
    // untouched; 0: no such rule.
    std::uint16_t onlyRangeBelow = 0;
    // Curves to apply instead of analysing each picture (--curve, or a
    // linked batch's), and what to call them in messages.
    std::shared_ptr<const zuzuviz_curves> curves;
    std::string curvesName;
    // Where to save the curves each picture's analysis gives (one input).
    std::string saveCurve;
    bool mayReplaceCurve = false;
    // Say what would be done instead of doing it.
    bool dryRun = false;
};

// The stretch between the black and white points the settings find, or
// with settings.curves those curves.  A channel without range keeps its
// values and is named in the note; a picture with nothing to stretch is
// refused.  With the defaults (level 5, combined or per channel), the
// bytes of ZREnhanceDIB and ZUZuvizEnhanceDIB.
OperationResult Enhance(codecs::Picture& picture, const EnhanceSettings& settings,
                        const JobContext& context = JobContext());
// The midtone placement of ZRAdjustMidtonesForDIB; a grey picture given
// unequal midtones becomes a colour one.
OperationResult AdjustMidtones(codecs::Picture& picture, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                               const JobContext& context = JobContext());

// Each channel's median placed at `target` per cent of the range, counted
// under the settings' region, mask and alpha rule.
struct AutoMidtoneSettings : ToneSettings {
    double target = 50.0;
};
OperationResult AutoMidtones(codecs::Picture& picture, const AutoMidtoneSettings& settings,
                             const JobContext& context = JobContext());

// Explicit levels for the channels chosen; the others keep their values.
struct LevelsSettings {
    zuzuviz_levels levels{0.0, 255.0, 1.0, 0.0, 255.0};
    bool channels[3] = {true, true, true};  // red, green, blue
};
OperationResult ApplyLevels(codecs::Picture& picture, const LevelsSettings& settings,
                            const JobContext& context = JobContext());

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
