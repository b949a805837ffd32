// How much room a device capture gives the colour table and the bits, from
// what the platform reported in the header of the first conversion call.
#ifndef ZUZUVIZ_DIB_CAPTURE_LAYOUT_H
#define ZUZUVIZ_DIB_CAPTURE_LAYOUT_H

#include <cstdint>

#include "platform/win32.h"

namespace zuzuviz {

// The colour count: biClrUsed, or 2 to the power biBitCount when that is 0
// and the picture has 8 bits per pixel or fewer.
std::uint32_t CaptureColourCount(const BITMAPINFOHEADER& reported);

// The bytes of the bits: biSizeImage as reported; when that is 0, the row
// stride of `bitCount` and the bitmap's width times its height, half as
// much again (rounded down) for a compressed format.  An uncompressed
// header always gets at least the rows it describes, so that no block
// promises more than it holds.  False when a size does not fit in 32 bits.
bool CaptureImageBytes(const BITMAPINFOHEADER& reported, std::uint16_t bitCount, const BITMAP& bitmap,
                       DWORD compression, std::uint32_t* bytes);

}  // namespace zuzuviz

#endif
