// BMP pictures between the blocks the library's reader and writer use and
// the tool's 24-bit Picture: 1-, 4- and 8-bit colour tables (grey ones
// become grey pictures), 24-bit, and 32-bit with its fourth byte kept as
// alpha; top-down files too.
#ifndef ZUZUVIZ_CODECS_BMP_LAYOUTS_H
#define ZUZUVIZ_CODECS_BMP_LAYOUTS_H

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Replaces what `picture` held by the 24-bit form of the block `loaded`
// holds; `loaded` keeps its block.  Compressed files (RLE, bit-field masks
// other than 8-bit BGRA) and 16-bit pixels are refused.
DecodeResult PictureFromBmp(DIBImage& loaded, Picture& picture);

// Makes `bmp` hold the block to write for the picture in the layout its
// plan keeps: 8 bits with a colour table for grey and palette pictures, 32
// bits when it has alpha, else 24 bits.  False when the block cannot be
// had.
bool BmpFromPicture(Picture& picture, DIBImage& bmp);

}  // namespace zuzuviz::codecs

#endif
