// Between packed DIBs and the platform's device contexts and bitmaps.
#ifndef ZUZUVIZ_DIB_DEVICE_BRIDGE_H
#define ZUZUVIZ_DIB_DEVICE_BRIDGE_H

#include <cstdint>

#include "platform/win32.h"

namespace zuzuviz {

// Reads a device bitmap into a new packed DIB of the bit count and
// compression asked for (bit count 0: the bitmap's own), through `palette`
// or the stock default one, in a memory context of its own.  The block
// holds the header, room for 4-byte colour entries (biClrUsed of them, set
// for 8 bits and fewer) and the bits, and is never shorter than its header
// describes.  It is returned unlocked and the caller owns it.
//
// Null, with nothing left allocated, when `bitmap` is null or cannot be
// described, when the format would put anything but colour entries before
// the bits (colour masks, unknown bit counts), when a conversion call fails,
// or when memory cannot be had.
HGLOBAL CaptureBitmapAsDIB(HBITMAP bitmap, DWORD compression, WORD bitCount, HPALETTE palette, WORD usage);

// Stretches a rectangle of the packed DIB onto a rectangle of `dc`, through
// `palette` when one is given (the palette selected before is put back).
// Source sizes -1, -1 mean the whole picture; destination sizes that are
// both negative multiply the source size.  The block is locked only for
// the drawing and stays the caller's.  With a block: 1 when at least one
// row was drawn, else 0, also for a block that does not hold everything its
// header makes the platform read, or whose bits are run-length encoded.
// With no block, paints the rectangle with PatBlt and answers what it
// answered.
int BlitDIB(HDC dc, std::int32_t destX, std::int32_t destY, std::int32_t destWidth, std::int32_t destHeight,
            HGLOBAL dib, HPALETTE palette, std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth,
            std::int32_t srcHeight, DWORD rop, WORD usage);

}  // namespace zuzuviz

#endif
