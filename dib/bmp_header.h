// The check of a BMP file's bitmap header, done in one place before the
// reader allocates anything: which form the header has, how many colour
// entries (and masks) follow it, and the sizes of the blocks built from
// it, every sum checked.  A BMP file is outside input: every field is taken
// as hostile.
//
// What a header may make the reader allocate is bounded by the file: the
// header itself no longer than the file; uncompressed bits no more than the
// geometry needs (stride x |height|, a larger biSizeImage is cut to it); a
// colour table of at most 65535 entries plus its masks, and room beyond
// those (a biClrUsed above 65535) only as far as the file reaches.
// Compressed bits are cut to what the file holds when they are read.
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
    HeaderSize,          // biSize neither 12 (core header) nor at least 40
    PastEndOfFile,       // biSize larger than the file holds from the header on
    NegativeWidth,       // bits to be sized by the stride rule with a negative width
    TooLarge,            // the block it describes would not fit in 32 bits
    TablePastEndOfFile,  // room for more colour entries than the file holds
};

struct BitmapHeaderPlan {
    // The 40-byte form (a core header converted), with biSizeImage and
    // biClrUsed filled in as the reader stores them.
    BITMAPINFOHEADER header{};
    bool coreHeader = false;
    // Colour masks after a 40-byte header (3 or 4), read before the colour
    // table and counted in the block's biClrUsed.
    std::uint32_t maskCount = 0;
    // Colour-table entries to reserve and read: at most 65535.
    std::uint32_t colorCount = 0;
    // Bytes to read for the masks and the table: 3 bytes an entry after a
    // core header, else 4, and no more than the file holds.
    std::uint32_t tableReadBytes = 0;
    // Header bytes beyond the first 40, carried into the block unread.
    std::uint32_t extraHeaderBytes = 0;
    // The first block: biSize + 4 x (maskCount + colorCount) bytes, header,
    // masks and table.
    std::uint32_t tableBlockBytes = 0;
    // The finished block, bits included.
    PackedDibLayout finished;
};

// `raw` is what was read at the bitmap header; `bytesFromHeader` the
// length of the file from the header's first byte on (UINT64_MAX when it
// cannot be known).  On None, *plan tells the reader what to do.
BitmapHeaderFault PlanBitmapHeader(const std::uint8_t (&raw)[kBitmapHeaderReadBytes], std::uint64_t bytesFromHeader,
                                   BitmapHeaderPlan* plan);

const char* BitmapHeaderFaultText(BitmapHeaderFault fault);

}  // namespace zuzuviz

#endif
