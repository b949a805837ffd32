#include "codecs/exif_orientation.h"

#include "codecs/exif_metadata.h"
#include "codecs/picture_orientation.h"

namespace zuzuviz::codecs {

DecodeResult TurnUpright(Picture& picture, bool* turned) {
    *turned = false;
    const unsigned orientation = picture.info.exif.empty() ? 1 : ExifOrientation(picture.info.exif);
    if (orientation == 1) return DecodeResult();
    const DecodeResult result = MakeUpright(picture, static_cast<std::uint16_t>(orientation));
    *turned = result.ok();
    return result;
}

}  // namespace zuzuviz::codecs
