#include "dib/dib_layout.h"

#include <cstring>

namespace zuzuviz {
namespace {

// The bits by the stride rule: rowStride x |biHeight|.
LayoutFault SizeRowsByStrideRule(const BITMAPINFOHEADER& header, PackedDibLayout* layout) {
    if (header.biWidth < 0) return LayoutFault::NegativeWidth;
    layout->rowCount = AbsoluteRows(header.biHeight);
    if (!CheckedRowStride(header.biBitCount, header.biWidth, &layout->rowStride) ||
        !CheckedMultiply(layout->rowStride, layout->rowCount, &layout->pixelBytes)) {
        return LayoutFault::TooLarge;
    }
    return LayoutFault::None;
}

// The header, biClrUsed entries and layout->pixelBytes of bits, end to end.
LayoutFault PlaceParts(const BITMAPINFOHEADER& header, PackedDibLayout* layout) {
    layout->headerBytes = header.biSize;
    if (!CheckedMultiply(header.biClrUsed, 4u, &layout->colorTableBytes) ||
        !CheckedAdd(layout->headerBytes, layout->colorTableBytes, &layout->pixelOffset) ||
        !CheckedAdd(layout->pixelOffset, layout->pixelBytes, &layout->totalBytes)) {
        return LayoutFault::TooLarge;
    }
    return LayoutFault::None;
}

// Lays out the whole block; the bits by biSizeImage when it is not 0 and
// `honourSizeImage` is set, else by the stride rule.
LayoutFault Describe(const BITMAPINFOHEADER& header, bool honourSizeImage, PackedDibLayout* layout) {
    if (header.biSize < sizeof(BITMAPINFOHEADER)) return LayoutFault::HeaderSize;
    PackedDibLayout result;
    LayoutFault fault = LayoutFault::None;
    if (honourSizeImage && header.biSizeImage != 0) {
        result.pixelBytes = header.biSizeImage;
    } else {
        fault = SizeRowsByStrideRule(header, &result);
    }
    if (fault == LayoutFault::None) fault = PlaceParts(header, &result);
    if (fault == LayoutFault::None) *layout = result;
    return fault;
}

}  // namespace

LayoutFault DescribePackedDib(const BITMAPINFOHEADER& header, PackedDibLayout* layout) {
    return Describe(header, false, layout);
}

LayoutFault DescribeStoredDib(const BITMAPINFOHEADER& header, PackedDibLayout* layout) {
    return Describe(header, true, layout);
}

LayoutFault NewInfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::uint32_t tableEntries,
                          BITMAPINFOHEADER* header, PackedDibLayout* layout) {
    BITMAPINFOHEADER made;
    std::memset(&made, 0, sizeof made);
    made.biSize = sizeof(BITMAPINFOHEADER);
    made.biWidth = width;
    made.biHeight = height;
    made.biPlanes = 1;
    made.biBitCount = bitCount;
    made.biClrUsed = tableEntries;
    PackedDibLayout laidOut;
    const LayoutFault fault = DescribePackedDib(made, &laidOut);
    if (fault != LayoutFault::None) return fault;
    made.biSizeImage = laidOut.pixelBytes;
    *header = made;
    *layout = laidOut;
    return LayoutFault::None;
}

const char* LayoutFaultText(LayoutFault fault) {
    switch (fault) {
        case LayoutFault::None:
            return "no fault";
        case LayoutFault::HeaderSize:
            return "bitmap header shorter than 40 bytes";
        case LayoutFault::NegativeWidth:
            return "negative width";
        case LayoutFault::TooLarge:
            return "image size does not fit in 32 bits";
    }
    return "unknown layout fault";
}

}  // namespace zuzuviz
