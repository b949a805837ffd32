// The midtone placements of `midtones` on one picture, on the tone toolbox
// at 8 and 16 bits, alpha untouched.
#ifndef ZUZUVIZ_CLI_MIDTONES_MIDTONES_H
#define ZUZUVIZ_CLI_MIDTONES_MIDTONES_H

#include <cstdint>

#include "cli/batch/operation.h"
#include "cli/tone/tone_settings.h"
#include "codecs/picture.h"

namespace zuzuviz::cli {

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

}  // namespace zuzuviz::cli

#endif
