// Between packed DIBs and the platform's device contexts and bitmaps.
#ifndef ZUZUVIZ_DIB_DEVICE_BRIDGE_H
#define ZUZUVIZ_DIB_DEVICE_BRIDGE_H

#include <cstdint>

#include "platform/win32.h"

namespace zuzuviz {

// Reads a device bitmap into a new, unlocked packed DIB of the bit count and
// compression asked for (bit count 0: the bitmap's own), through `palette`
// or the stock default one.  The caller owns the block; null on failure.
HGLOBAL CaptureBitmapAsDIB(HBITMAP bitmap, DWORD compression, WORD bitCount, HPALETTE palette,
                           WORD usage);

// Stretches a rectangle of the packed DIB onto a rectangle of `dc`; with no
// block, paints the rectangle with PatBlt and answers what it answered.
// With a block: 1 when at least one row was drawn, else 0.
int BlitDIB(HDC dc, std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
            std::int32_t destHeight, HGLOBAL dib, HPALETTE palette, std::int32_t srcX,
            std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight, DWORD rop,
            WORD usage);

}  // namespace zuzuviz

#endif
