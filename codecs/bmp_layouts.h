// BMP pictures between the blocks the library's reader and writer use and
// the tool's Picture: 1-, 4- and 8-bit colour tables (grey ones become grey
// pictures), 24-bit, and 32-bit with its fourth byte kept as alpha; top-down
// files too.
#ifndef ZUZUVIZ_CODECS_BMP_LAYOUTS_H
#define ZUZUVIZ_CODECS_BMP_LAYOUTS_H

#include "codecs/codec_status.h"
#include "codecs/picture.h"
#include "image/dib_image.h"

namespace zuzuviz::codecs {

// Replaces what `picture` held by the pixels of the block `loaded` holds:
// 1 channel for a grey colour table, 3 for another table or 24 bits, 4 for
// 32 bits whose fourth byte is not 0 everywhere; `loaded` keeps its block.
// Compressed files (RLE, bit-field masks other than 8-bit BGRA) and 16-bit
// pixels are refused.  On failure the picture is left without pixels.
DecodeResult PictureFromBmp(DIBImage& loaded, const DecodeOptions& options, Picture& picture);

// Makes `bmp` hold the block to write for the picture in the layout its
// plan keeps: 8 bits with a colour table for grey and palette pictures, 32
// bits when it has alpha (or came from a 32-bit file), else 24 bits; 16-bit
// samples reduced to 8, rounding to nearest.  False when the block cannot
// be had or the picture is empty or too large for a BMP.
bool BmpFromPicture(const Picture& picture, DIBImage& bmp);

}  // namespace zuzuviz::codecs

#endif
