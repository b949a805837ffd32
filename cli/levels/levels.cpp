#include "cli/levels/levels.h"

#include "cli/tone/picture_curves.h"
#include "cli/tone/toolbox_picture.h"

namespace zuzuviz::cli {

using codecs::Picture;

OperationResult ApplyLevels(Picture& picture, const LevelsSettings& settings, const JobContext& context) {
    const zuzuviz_levels same{0.0, 255.0, 1.0, 0.0, 255.0};
    zuzuviz_levels levels[3];
    for (int c = 0; c < 3; ++c) levels[c] = settings.channels[c] ? settings.levels : same;
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves(zuzuviz_levels_curves(static_cast<int>(picture.BitsPerSample()), levels, &status));
    if (!curves) return Failed(ToolboxError(status, "the levels"));
    return CurvesApplied(picture, *curves, context);
}

}  // namespace zuzuviz::cli
