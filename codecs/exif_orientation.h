// Pictures turned upright by their EXIF orientation (see
// picture_orientation.h for the eight orientations).
#ifndef ZUZUVIZ_CODECS_EXIF_ORIENTATION_H
#define ZUZUVIZ_CODECS_EXIF_ORIENTATION_H

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Turns or mirrors the pixels (alpha with them) as the EXIF orientation of
// picture.info.exif (2 to 8) says, so that row 0 is the top and column 0
// the left; a quarter turn swaps the resolution's x and y.  The EXIF bytes
// are not touched: the caller says in them what it did.  `*turned` says
// whether anything moved.  OutOfMemory leaves the picture as it was.
DecodeResult TurnUpright(Picture& picture, bool* turned);

}  // namespace zuzuviz::codecs

#endif
