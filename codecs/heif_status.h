// libheif's errors in the codecs' own terms.
#ifndef ZUZUVIZ_CODECS_HEIF_STATUS_H
#define ZUZUVIZ_CODECS_HEIF_STATUS_H

#include <libheif/heif.h>

#include <memory>

#include "codecs/codec_status.h"

namespace zuzuviz::codecs {

DecodeResult FromHeifError(const heif_error& error);

struct HeifContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
using HeifContext = std::unique_ptr<heif_context, HeifContextFree>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleRelease>;
using HeifImage = std::unique_ptr<heif_image, HeifImageRelease>;

// Whether 16-bit samples are stored little-endian here.
bool HostIsLittleEndian();

}  // namespace zuzuviz::codecs

#endif
