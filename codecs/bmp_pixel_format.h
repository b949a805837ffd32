// What a BMP header's compression and bit count say about how its pixels
// are stored, for files and for the library's blocks alike: which layouts
// are read, which are refused as unsupported and which as damaged, the
// masks of 16- and 32-bit pixels, and the size of uncompressed rows.
#ifndef ZUZUVIZ_CODECS_BMP_PIXEL_FORMAT_H
#define ZUZUVIZ_CODECS_BMP_PIXEL_FORMAT_H

#include <cstdint>
#include <string>

#include "codecs/bmp_file_layout.h"
#include "codecs/codec_status.h"

namespace zuzuviz::codecs {

// The compression values of a bitmap header.
constexpr std::uint32_t kBmpRgb = 0;
constexpr std::uint32_t kBmpRle8 = 1;
constexpr std::uint32_t kBmpRle4 = 2;
constexpr std::uint32_t kBmpBitFields = 3;  // OS/2 2.x: Huffman 1D
constexpr std::uint32_t kBmpJpeg = 4;       // OS/2 2.x: RLE24
constexpr std::uint32_t kBmpPng = 5;
constexpr std::uint32_t kBmpAlphaBitFields = 6;
constexpr std::uint32_t kBmpCmyk = 11;
constexpr std::uint32_t kBmpCmykRle4 = 13;

// Between 16 and 64 bytes the Windows header sizes are 40, 52 and 56;
// every other size there is an OS/2 2.x header, cut short after any of
// its fields.
bool IsOs2Header(std::uint32_t headerBytes);

// Sets layout->encoding from the header's compression and bit count (an
// OS/2 2.x header's 3 and 4 name other compressions than Windows'), with
// the masks of 16- and 32-bit pixels stored without masks of their own:
// 5-5-5, and 8-8-8 whose fourth byte may be alpha after headers shorter
// than 108 bytes (where ImageMagick reads it so; after the longer ones
// both peers leave it out).
DecodeResult ClassifyBmpPixels(std::uint32_t compression, std::uint16_t bitCount, std::uint32_t headerBytes,
                               BmpLayout* layout);

// The masks of a BitFields layout as read: cut to the pixel's bits, the
// default ones when red, green and blue are all 0, and refused when one
// has gaps between its bits.
DecodeResult CheckBmpMasks(BmpLayout* layout);

// What a bitmap header's plane count says when it is not the 1 every BMP
// has, for BmpLayout::headerFaults; empty for 1.
std::string BmpPlanesFault(std::uint16_t planes);

// rowStride and neededBytes of an uncompressed layout; TooLarge when they
// do not fit in memory's arithmetic.
DecodeResult SizeBmpRows(BmpLayout* layout);

}  // namespace zuzuviz::codecs

#endif
