// BMP pictures between the blocks the library's reader and writer use and
// the tool's Picture.  Blocks are decoded as BMP files are (bmp_codec.h),
// every layout the library's reader keeps.
#ifndef ZUZUVIZ_CODECS_BMP_LAYOUTS_H
#define ZUZUVIZ_CODECS_BMP_LAYOUTS_H

#include "codecs/codec_status.h"
#include "codecs/picture.h"
#include "image/dib_image.h"

namespace zuzuviz::codecs {

// Replaces what `picture` held by the pixels of the block `loaded` holds;
// `loaded` keeps its block.  Colour masks after a 40-byte header are read
// where the library's reader keeps them, as the first entries of the
// colour table, counted in biClrUsed; a 40-byte header that says it has
// masks but holds none there is refused as unsupported.  On failure the
// picture is left without pixels.
DecodeResult PictureFromBmp(DIBImage& loaded, const DecodeOptions& options, Picture& picture);

// Makes `bmp` hold the block to write for the picture in the layout its
// plan keeps: 8 bits with a colour table for grey and palette pictures, 32
// bits when it has alpha (or came from a 32-bit file), else 24 bits; 16-bit
// samples reduced to 8, rounding to nearest.  False when the block cannot
// be had or the picture is empty or too large for a BMP.
bool BmpFromPicture(const Picture& picture, DIBImage& bmp);

}  // namespace zuzuviz::codecs

#endif
