// The byte layout of a packed DIB, written once, every figure checked
// before it is used.  The stride rule and the checked sums it is built on
// come with it from platform/dib_arithmetic.h.
#ifndef ZUZUVIZ_DIB_DIB_LAYOUT_H
#define ZUZUVIZ_DIB_DIB_LAYOUT_H

#include <cstdint>

#include "platform/dib_arithmetic.h"
#include "platform/win32.h"

namespace zuzuviz {

// Where the parts of a packed DIB lie, counted from the block's first byte.
struct PackedDibLayout {
    std::uint32_t headerBytes = 0;      // biSize
    std::uint32_t colorTableBytes = 0;  // 4 x biClrUsed
    std::uint32_t pixelOffset = 0;      // headerBytes + colorTableBytes
    std::uint32_t rowStride = 0;
    std::uint32_t rowCount = 0;    // |biHeight|
    std::uint32_t pixelBytes = 0;  // rowStride x rowCount
    std::uint32_t totalBytes = 0;  // pixelOffset + pixelBytes
};

enum class LayoutFault {
    None,
    HeaderSize,     // biSize below 40
    NegativeWidth,  // biWidth below 0
    TooLarge,       // a part or the whole does not fit in 32 bits
};

// Lays out the block that `header` describes, the rows sized by the stride
// rule and the absolute height (biSizeImage is not consulted).
LayoutFault DescribePackedDib(const BITMAPINFOHEADER& header, PackedDibLayout* layout);

// Lays out the block with its bits sized as a BMP file stores them:
// biSizeImage when it is not 0, else the stride rule times the absolute
// height (so a top-down header is sized like a bottom-up one).  rowStride
// and rowCount are filled in only when the stride rule sized the bits.
LayoutFault DescribeStoredDib(const BITMAPINFOHEADER& header, PackedDibLayout* layout);

// The BITMAPINFOHEADER of a new packed DIB of `width` x `height` pixels of
// `bitCount` bits with `tableEntries` colours: 40 bytes, one plane, no
// compression, biSizeImage the bits by the stride rule, every other field
// 0; and the block's layout.  A fault of DescribePackedDib leaves both as
// they were.
LayoutFault NewInfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::uint32_t tableEntries,
                          BITMAPINFOHEADER* header, PackedDibLayout* layout);

const char* LayoutFaultText(LayoutFault fault);

}  // namespace zuzuviz

#endif
