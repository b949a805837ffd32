// Size arithmetic of packed DIBs, written once: the row stride and the
// byte layout of a block, every figure checked before it is used.
#ifndef ZUZUVIZ_IMAGE_DIB_LAYOUT_H
#define ZUZUVIZ_IMAGE_DIB_LAYOUT_H

#include <cstdint>

#include "platform/win32.h"

namespace zuzuviz {

// The stride rule exactly as the format states it, in unsigned 32-bit
// arithmetic: ((bitCount x width + 31) / 32) x 4.  It wraps for absurd
// widths; use CheckedRowStride before sizing or walking anything.
std::uint32_t RowStride(std::uint16_t bitCount, std::int32_t width);

// The stride in exact arithmetic.  False for a negative width or a stride
// that does not fit in 32 bits.
bool CheckedRowStride(std::uint16_t bitCount, std::int32_t width, std::uint32_t* stride);

bool CheckedAdd(std::uint32_t a, std::uint32_t b, std::uint32_t* sum);
bool CheckedMultiply(std::uint32_t a, std::uint32_t b, std::uint32_t* product);

// |value| without the overflow of negating INT32_MIN.
std::uint32_t AbsoluteRows(std::int32_t height);

// Where the parts of a packed DIB lie, counted from the block's first byte.
struct PackedDibLayout {
    std::uint32_t headerBytes = 0;      // biSize
    std::uint32_t colorTableBytes = 0;  // 4 x biClrUsed
    std::uint32_t pixelOffset = 0;      // headerBytes + colorTableBytes
    std::uint32_t rowStride = 0;
    std::uint32_t rowCount = 0;         // |biHeight|
    std::uint32_t pixelBytes = 0;       // rowStride x rowCount
    std::uint32_t totalBytes = 0;       // pixelOffset + pixelBytes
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

const char* LayoutFaultText(LayoutFault fault);

}  // namespace zuzuviz

#endif
