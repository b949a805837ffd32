#include "dib/bmp_header.h"

#include <cstring>

namespace zuzuviz {
namespace {

constexpr std::uint32_t kCoreHeaderBytes = sizeof(BITMAPCOREHEADER);
constexpr std::uint16_t kLargestIndexedBitCount = 8;

std::uint32_t EntriesForBitCount(std::uint16_t bitCount) {
    return bitCount <= kLargestIndexedBitCount ? 1u << bitCount : 0u;
}

// The 40-byte form of a core header; every core field is read before any
// info field is written.
BITMAPINFOHEADER ConvertCoreHeader(const std::uint8_t (&raw)[kBitmapHeaderReadBytes]) {
    BITMAPCOREHEADER core;
    std::memcpy(&core, raw, sizeof core);
    const std::uint32_t colorCount = EntriesForBitCount(core.bcBitCount);
    BITMAPINFOHEADER header;
    std::memset(&header, 0, sizeof header);
    header.biSize = sizeof header;
    header.biWidth = core.bcWidth;
    header.biHeight = core.bcHeight;
    header.biPlanes = core.bcPlanes;
    header.biBitCount = core.bcBitCount;
    header.biCompression = BI_RGB;
    header.biClrUsed = colorCount;
    header.biClrImportant = colorCount;
    return header;
}

}  // namespace

BitmapHeaderFault PlanBitmapHeader(const std::uint8_t (&raw)[kBitmapHeaderReadBytes],
                                   std::uint64_t bytesFromHeader, BitmapHeaderPlan* plan) {
    BitmapHeaderPlan result;
    std::memcpy(&result.header, raw, sizeof result.header);
    const std::uint32_t declaredSize = result.header.biSize;
    if (declaredSize == kCoreHeaderBytes) {
        result.coreHeader = true;
        result.header = ConvertCoreHeader(raw);
        result.colorCount = result.header.biClrUsed;
    } else if (declaredSize < kBitmapHeaderReadBytes) {
        return BitmapHeaderFault::HeaderSize;
    } else if (declaredSize > bytesFromHeader) {
        return BitmapHeaderFault::PastEndOfFile;
    } else {
        // Only the low 16 bits of a large biClrUsed count as entries.
        result.colorCount = result.header.biClrUsed != 0
                                ? (result.header.biClrUsed & 0xFFFFu)
                                : EntriesForBitCount(result.header.biBitCount);
        if (result.header.biClrUsed == 0) result.header.biClrUsed = result.colorCount;
        result.extraHeaderBytes = declaredSize - kBitmapHeaderReadBytes;
    }

    const LayoutFault fault = DescribeStoredDib(result.header, &result.finished);
    if (fault == LayoutFault::NegativeWidth) return BitmapHeaderFault::NegativeWidth;
    if (fault != LayoutFault::None) return BitmapHeaderFault::TooLarge;
    result.header.biSizeImage = result.finished.pixelBytes;

    // colorCount never exceeds biClrUsed, so the first block is never larger
    // than the finished one, which has been checked; the sums cannot wrap.
    result.colorTableFileBytes = result.colorCount * (result.coreHeader ? 3u : 4u);
    result.tableBlockBytes = result.header.biSize + 4u * result.colorCount;
    *plan = result;
    return BitmapHeaderFault::None;
}

const char* BitmapHeaderFaultText(BitmapHeaderFault fault) {
    switch (fault) {
        case BitmapHeaderFault::None: return "no fault";
        case BitmapHeaderFault::HeaderSize: return "biSize is neither 12 nor at least 40";
        case BitmapHeaderFault::PastEndOfFile: return "biSize is larger than the file";
        case BitmapHeaderFault::NegativeWidth: return "negative biWidth with biSizeImage 0";
        case BitmapHeaderFault::TooLarge: return "the image does not fit in 32 bits";
    }
    return "unknown bitmap header fault";
}

}  // namespace zuzuviz
