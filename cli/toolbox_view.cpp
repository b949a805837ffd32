#include "cli/toolbox_view.h"

namespace zuzuviz::cli {

zuzuviz_layout ToolboxLayout(const codecs::Picture& picture) {
    const bool wide = picture.BitsPerSample() == 16;
    switch (picture.Channels()) {
        case 1: return wide ? ZUZUVIZ_GREY16 : ZUZUVIZ_GREY8;
        case 2: return wide ? ZUZUVIZ_GREYA16 : ZUZUVIZ_GREYA8;
        case 4: return wide ? ZUZUVIZ_RGBA16 : ZUZUVIZ_RGBA8;
        default: return wide ? ZUZUVIZ_RGB16 : ZUZUVIZ_RGB8;
    }
}

zuzuviz_image ToolboxImage(codecs::Picture& picture) {
    // Picture keeps its sides within INT32_MAX, so they fit the view's.
    return zuzuviz_image{picture.Data(), static_cast<std::int32_t>(picture.Width()),
                         static_cast<std::int32_t>(picture.Height()),
                         static_cast<std::ptrdiff_t>(picture.Stride()), ToolboxLayout(picture)};
}

zuzuviz_image ToolboxImage(const codecs::Picture& picture) {
    return ToolboxImage(const_cast<codecs::Picture&>(picture));
}

std::string PictureSize(const codecs::Picture& picture) {
    return std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
}

ToolError ToolboxError(zuzuviz_status status) {
    if (status == ZUZUVIZ_ERR_OUT_OF_MEMORY) return MakeError(Message::OutOfMemory);
    return MakeError(Message::ToolboxRefused, {zuzuviz_status_text(status)});
}

Histogram NewHistogram(int bits, ToolError* error) {
    zuzuviz_status status = ZUZUVIZ_OK;
    Histogram histogram(zuzuviz_histogram_new(bits, &status));
    if (!histogram) *error = ToolboxError(status);
    return histogram;
}

}  // namespace zuzuviz::cli
