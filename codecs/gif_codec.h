// GIF files through giflib: a still or one frame of an animation, composed
// onto the logical screen as a viewer shows it, into an 8-bit RGB or RGBA
// Picture that remembers its palette; and a palette picture back into a
// one-frame GIF.
#ifndef ZUZUVIZ_CODECS_GIF_CODEC_H
#define ZUZUVIZ_CODECS_GIF_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Whether the bytes start with "GIF87a" or "GIF89a".
bool LooksLikeGif(const std::uint8_t* data, std::size_t size);

// Replaces what `picture` held by frame `options.page` (the first for 0,
// with a note when there are more), drawn over the frames before it as
// their disposal leaves the screen: 3 channels, or 4 when any pixel is
// transparent, with the frame's colour table in info.palette (its
// transparent entry at alpha 0).  Pixels that no frame covers are
// transparent.  A file cut short, LZW data that does not decode or a pixel
// whose index passes its colour table is damaged: refused, or with
// options.acceptDamaged decoded as far as it goes.  On failure the picture
// is left without pixels.
DecodeResult DecodeGif(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture);

// The largest side a GIF holds.
constexpr std::uint32_t kGifLargestSide = 65535;

// Replaces `gif` by a one-frame GIF89a of the picture, which must be a
// palette picture whose colours still fit 256 entries (its output plan a
// palette) or grey, with alpha only 0 or full: every pixel of alpha 0
// takes the one transparent entry.  16-bit pictures are reduced to 8 bits
// first.  Any other picture is refused with Failed and the reason in
// `error`.
EncodeStatus EncodeGif(const Picture& picture, std::vector<std::uint8_t>& gif, std::string& error);

}  // namespace zuzuviz::codecs

#endif
