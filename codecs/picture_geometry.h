// Turning, mirroring and inverting pictures, at 8 and 16 bits, every
// channel count.  Alpha moves with its pixel.
#ifndef ZUZUVIZ_CODECS_PICTURE_GEOMETRY_H
#define ZUZUVIZ_CODECS_PICTURE_GEOMETRY_H

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Makes `turned` (another picture than `source`) the source turned a
// quarter clockwise, or anticlockwise: height x width pixels, the top row
// becoming the right-hand (left-hand) column.  The information goes along,
// the resolution's x and y swapped.
DecodeResult TurnQuarterClockwise(const Picture& source, Picture& turned);
DecodeResult TurnQuarterAnticlockwise(const Picture& source, Picture& turned);

// In place: half a turn, mirrored top to bottom, mirrored left to right.
void TurnHalf(Picture& picture);
void FlipTopToBottom(Picture& picture);
void FlopLeftToRight(Picture& picture);

// In place: every colour or grey sample v becomes its largest value - v;
// alpha is left as it is.
void InvertColours(Picture& picture);

}  // namespace zuzuviz::codecs

#endif
