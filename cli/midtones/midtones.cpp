#include "cli/midtones/midtones.h"

#include "cli/tone/picture_curves.h"
#include "cli/tone/toolbox_picture.h"

namespace zuzuviz::cli {

using codecs::Picture;

OperationResult AdjustMidtones(Picture& picture, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                               const JobContext& context) {
    const std::uint8_t percentages[3] = {red, green, blue};
    zuzuviz_status status = ZUZUVIZ_OK;
    const toolbox::Curves curves(
        zuzuviz_midtone_curves(static_cast<int>(picture.BitsPerSample()), percentages, &status));
    if (!curves)
        return Failed(status == ZUZUVIZ_ERR_MIDTONE ? files::MakeError(files::Message::MidtoneRange)
                                                    : ToolboxError(status, "the midtone curves"));
    return CurvesApplied(picture, *curves, context);
}

OperationResult AutoMidtones(Picture& picture, const AutoMidtoneSettings& settings, const JobContext& context) {
    zuzuviz_options options;
    if (auto refused = PictureOptions(settings, picture, context.threads, options)) return Failed(*refused);
    toolbox::Histogram histogram;
    if (auto failed = CountPicture(picture, options, histogram)) return Failed(*failed);
    zuzuviz_status status = ZUZUVIZ_OK;
    if (zuzuviz_histogram_pixels(histogram.get()) == 0) return Failed(files::MakeError(files::Message::NothingCounted));
    const toolbox::Curves curves(zuzuviz_auto_midtone_curves(histogram.get(), settings.target, &status));
    if (!curves) return Failed(ToolboxError(status, "the midtone curves"));
    return CurvesApplied(picture, *curves, context);
}

}  // namespace zuzuviz::cli
