// BMP pictures into the tool's Picture, from every layout the peers read:
// 1-, 2-, 4- and 8-bit colour tables (grey tables give grey pictures),
// RLE8 and RLE4, 16 bits as 5-5-5 or under any masks, 24 bits, 32 bits
// under masks or with a fourth byte that is alpha unless it is 0
// everywhere, OS/2 1.x and 2.x headers, top-down rows, and JPEG or PNG
// data as the bits.
//
// Pixels that run-length data skips (a move, an early end of line or of
// picture) show colour 0 of the table and are transparent: the picture
// gets an alpha channel that marks them, and formats without alpha show
// the colour.
#ifndef ZUZUVIZ_CODECS_BMP_CODEC_H
#define ZUZUVIZ_CODECS_BMP_CODEC_H

#include <cstddef>
#include <cstdint>

#include "codecs/bmp_file_layout.h"
#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Replaces what `picture` held by the BMP file's picture.  A file is
// Damaged when it ends before its last row, its pixels name colours beyond
// the table, its run-length data ends early or reaches past a row or past
// the picture, or its header says planes other than 1 or a colour table
// larger than the file gives room for.  With options.acceptDamaged it is
// decoded all the same (rows that never arrived read as zero bytes,
// colours beyond the table as colour 0, run-length data that stops early
// as skipped pixels, pixels past a row's end dropped) and the faults go
// into info.damage.  Files far larger than their data are refused as over
// the limit (CheckDataPaysForPicture).  On failure the picture is left
// without pixels.
DecodeResult DecodeBmp(const std::uint8_t* data, std::size_t size, const DecodeOptions& options, Picture& picture);

// The same for a layout read from a file or from a library block.
DecodeResult DecodeBmpLayout(const BmpLayout& layout, const DecodeOptions& options, Picture& picture);

}  // namespace zuzuviz::codecs

#endif
