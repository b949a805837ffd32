// The check of a BMP file's bitmap header, done in one place before the
// reader allocates anything: which form the header has, how many colour
// entries follow it, and the sizes of the blocks built from it, every sum
// checked.  A BMP file is outside input: every field is taken as hostile.
#ifndef ZUZUVIZ_DIB_BMP_HEADER_H
#define ZUZUVIZ_DIB_BMP_HEADER_H

#include <cstdint>

#include "dib/dib_layout.h"
#include "platform/win32.h"

namespace zuzuviz {

// The reader always takes this many bytes at the bitmap header: an info
// header, or a core header and the 28 bytes after it.
constexpr std::uint32_t kBitmapHeaderReadBytes = sizeof(BITMAPINFOHEADER);

enum class BitmapHeaderFault {
    None,
    HeaderSize,     // biSize neither 12 (core header) nor at least 40
    PastEndOfFile,  // biSize larger than the file holds from the header on
    NegativeWidth,  // bits to be sized by the stride rule with a negative width
    TooLarge,       // the block it describes would not fit in 32 bits
};

struct BitmapHeaderPlan {
    // The 40-byte form (a core header converted), with biSizeImage and
    // biClrUsed filled in as the reader stores them.
    BITMAPINFOHEADER header{};
    bool coreHeader = false;
    // Colour-table entries to reserve and read: at most 65535.
    std::uint32_t colorCount = 0;
    // Their length in the file: 3 bytes an entry after a core header, else 4.
    std::uint32_t colorTableFileBytes = 0;
    // Header bytes beyond the first 40, carried into the block unread.
    std::uint32_t extraHeaderBytes = 0;
    // The first block: biSize + 4 x colorCount bytes, header and table.
    std::uint32_t tableBlockBytes = 0;
    // The finished block, bits included.
    PackedDibLayout finished;
};

// `raw` is what was read at the bitmap header; `bytesFromHeader` the
// length of the file from the header's first byte on (UINT64_MAX when it
// cannot be known).  On None, *plan tells the reader what to do.
BitmapHeaderFault PlanBitmapHeader(const std::uint8_t (&raw)[kBitmapHeaderReadBytes],
                                   std::uint64_t bytesFromHeader, BitmapHeaderPlan* plan);

const char* BitmapHeaderFaultText(BitmapHeaderFault fault);

}  // namespace zuzuviz

#endif
