// Turning a picture stored in one of the eight orientations that TIFF and
// EXIF name (1: rows top-down, columns left to right; 2-8 the mirrors and
// quarter turns of that) into the upright picture.
#ifndef ZUZUVIZ_CODECS_PICTURE_ORIENTATION_H
#define ZUZUVIZ_CODECS_PICTURE_ORIENTATION_H

#include <cstdint>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Makes `picture` upright from the way `orientation` (1 to 8) says it is
// stored, keeping its information (the resolution's x and y swapped with a
// quarter turn); values outside 1..8 leave it as it is.
// Orientations 5 to 8 swap width and height and need a second buffer:
// OutOfMemory leaves the picture as stored.
DecodeResult MakeUpright(Picture& picture, std::uint16_t orientation);

}  // namespace zuzuviz::codecs

#endif
