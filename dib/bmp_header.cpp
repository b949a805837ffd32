#include "dib/bmp_header.h"

#include <algorithm>
#include <cstring>

#include "dib/bmp_compression.h"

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

BitmapHeaderFault PlanBitmapHeader(const std::uint8_t (&raw)[kBitmapHeaderReadBytes], std::uint64_t bytesFromHeader,
                                   BitmapHeaderPlan* plan) {
    BitmapHeaderPlan result;
    std::memcpy(&result.header, raw, sizeof result.header);
    BITMAPINFOHEADER& header = result.header;
    const std::uint32_t declaredSize = header.biSize;
    if (declaredSize == kCoreHeaderBytes) {
        result.coreHeader = true;
        header = ConvertCoreHeader(raw);
        result.colorCount = header.biClrUsed;
    } else if (declaredSize < kBitmapHeaderReadBytes) {
        return BitmapHeaderFault::HeaderSize;
    } else if (declaredSize > bytesFromHeader) {
        return BitmapHeaderFault::PastEndOfFile;
    } else {
        // Only the low 16 bits of a large biClrUsed count as entries.
        result.colorCount =
            header.biClrUsed != 0 ? (header.biClrUsed & 0xFFFFu) : EntriesForBitCount(header.biBitCount);
        if (header.biClrUsed == 0) header.biClrUsed = result.colorCount;
        result.extraHeaderBytes = declaredSize - kBitmapHeaderReadBytes;
        result.maskCount = MasksAfterHeader(declaredSize, header.biCompression);
        std::uint32_t withMasks = 0;
        if (!CheckedAdd(header.biClrUsed, result.maskCount, &withMasks)) {
            return BitmapHeaderFault::TooLarge;
        }
        header.biClrUsed = withMasks;
    }
    // Uncompressed bits need no more than the geometry, whatever
    // biSizeImage says.
    if (BitsSizedByGeometry(header.biCompression)) {
        PackedDibLayout geometry;
        const LayoutFault fault = DescribePackedDib(header, &geometry);
        if (fault == LayoutFault::NegativeWidth) return BitmapHeaderFault::NegativeWidth;
        if (fault != LayoutFault::None) return BitmapHeaderFault::TooLarge;
        if (header.biSizeImage > geometry.pixelBytes) header.biSizeImage = geometry.pixelBytes;
    }
    const LayoutFault fault = DescribeStoredDib(header, &result.finished);
    if (fault == LayoutFault::NegativeWidth) return BitmapHeaderFault::NegativeWidth;
    if (fault != LayoutFault::None) return BitmapHeaderFault::TooLarge;
    header.biSizeImage = result.finished.pixelBytes;

    const std::uint32_t readEntries = result.maskCount + result.colorCount;
    // Room for entries that are never read (a biClrUsed above 65535) only
    // as far as the file reaches after the header.
    const std::uint64_t fileHeaderBytes = result.coreHeader ? kCoreHeaderBytes : declaredSize;
    const std::uint64_t afterHeader = bytesFromHeader > fileHeaderBytes ? bytesFromHeader - fileHeaderBytes : 0;
    if (header.biClrUsed > readEntries && result.finished.colorTableBytes > afterHeader) {
        return BitmapHeaderFault::TablePastEndOfFile;
    }
    // readEntries never exceeds biClrUsed, so the first block is never
    // larger than the finished one, which has been checked; the sums cannot
    // wrap.  The read stops where the file does.
    const std::uint64_t tableFileBytes = result.coreHeader ? 3u * result.colorCount : 4u * readEntries;
    result.tableReadBytes = static_cast<std::uint32_t>(std::min(tableFileBytes, afterHeader));
    result.tableBlockBytes = header.biSize + 4u * readEntries;
    *plan = result;
    return BitmapHeaderFault::None;
}

const char* BitmapHeaderFaultText(BitmapHeaderFault fault) {
    switch (fault) {
        case BitmapHeaderFault::None:
            return "no fault";
        case BitmapHeaderFault::HeaderSize:
            return "biSize is neither 12 nor at least 40";
        case BitmapHeaderFault::PastEndOfFile:
            return "biSize is larger than the file";
        case BitmapHeaderFault::NegativeWidth:
            return "negative biWidth with biSizeImage 0";
        case BitmapHeaderFault::TooLarge:
            return "the image does not fit in 32 bits";
        case BitmapHeaderFault::TablePastEndOfFile:
            return "biClrUsed leaves room for more colours than the file holds";
    }
    return "unknown bitmap header fault";
}

}  // namespace zuzuviz
