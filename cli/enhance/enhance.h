// The stretch of `enhance` on one picture: the tone toolbox on the
// picture's samples at 8 and 16 bits, alpha untouched (at a level's clips
// and at 8 bits, the exports' own bytes).
#ifndef ZUZUVIZ_CLI_ENHANCE_ENHANCE_H
#define ZUZUVIZ_CLI_ENHANCE_ENHANCE_H

#include <zuzuviz/toolbox.h>

#include <cstdint>
#include <memory>
#include <string>

#include "cli/batch/operation.h"
#include "cli/tone/tone_settings.h"
#include "codecs/picture.h"

namespace zuzuviz::cli {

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

}  // namespace zuzuviz::cli

#endif
