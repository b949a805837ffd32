// Changing the number of samples a pixel holds without changing what it
// shows: grey spread to red, green and blue, alpha added or dropped.
#ifndef ZUZUVIZ_CODECS_PICTURE_CHANNELS_H
#define ZUZUVIZ_CODECS_PICTURE_CHANNELS_H

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Makes `target` (not `source`) the picture with `channels` (1 to 4)
// samples a pixel at the same depth: grey becomes three equal colour
// samples, a missing alpha is opaque, an alpha not asked for is dropped
// (the colour stays as it is, not laid over anything).  Colour to grey is
// refused with UnsupportedLayout.  The information goes along unchanged.
DecodeResult ConvertChannels(const Picture& source, unsigned channels, Picture& target);

}  // namespace zuzuviz::codecs

#endif
