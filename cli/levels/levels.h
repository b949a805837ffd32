// The explicit levels of `levels` on one picture, on the tone toolbox at 8
// and 16 bits, alpha untouched.
#ifndef ZUZUVIZ_CLI_LEVELS_LEVELS_H
#define ZUZUVIZ_CLI_LEVELS_LEVELS_H

#include <zuzuviz/toolbox.h>

#include "cli/batch/operation.h"
#include "codecs/picture.h"

namespace zuzuviz::cli {

// Explicit levels for the channels chosen; the others keep their values.
struct LevelsSettings {
    zuzuviz_levels levels{0.0, 255.0, 1.0, 0.0, 255.0};
    bool channels[3] = {true, true, true};  // red, green, blue
};
OperationResult ApplyLevels(codecs::Picture& picture, const LevelsSettings& settings,
                            const JobContext& context = JobContext());

}  // namespace zuzuviz::cli

#endif
