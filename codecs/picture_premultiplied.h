// Colour stored already multiplied by its alpha ("associated" alpha) made
// straight, as the picture keeps it.
#ifndef ZUZUVIZ_CODECS_PICTURE_PREMULTIPLIED_H
#define ZUZUVIZ_CODECS_PICTURE_PREMULTIPLIED_H

#include "codecs/picture.h"

namespace zuzuviz::codecs {

// In place, for pictures with alpha: each colour sample c of a pixel with
// alpha a > 0 becomes c x max / a, rounded to nearest and at most max
// (255 or 65535); fully transparent pixels keep their colour, which a
// premultiplied file stores as 0.  Pictures without alpha are left alone.
void UndoPremultipliedAlpha(Picture& picture);

}  // namespace zuzuviz::codecs

#endif
