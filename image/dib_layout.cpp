#include "image/dib_layout.h"

namespace zuzuviz {

std::uint32_t RowStride(std::uint16_t bitCount, std::int32_t width) {
    std::uint32_t bits = static_cast<std::uint32_t>(bitCount) * static_cast<std::uint32_t>(width);
    return (bits + 31u) / 32u * 4u;
}

bool CheckedRowStride(std::uint16_t bitCount, std::int32_t width, std::uint32_t* stride) {
    if (width < 0) return false;
    // At most 65535 x (2^31 - 1) bits: the 64-bit sum cannot wrap.
    std::uint64_t bits = static_cast<std::uint64_t>(bitCount) * static_cast<std::uint64_t>(width);
    std::uint64_t bytes = (bits + 31u) / 32u * 4u;
    if (bytes > UINT32_MAX) return false;
    *stride = static_cast<std::uint32_t>(bytes);
    return true;
}

bool CheckedAdd(std::uint32_t a, std::uint32_t b, std::uint32_t* sum) {
    if (a > UINT32_MAX - b) return false;
    *sum = a + b;
    return true;
}

bool CheckedMultiply(std::uint32_t a, std::uint32_t b, std::uint32_t* product) {
    std::uint64_t wide = static_cast<std::uint64_t>(a) * b;
    if (wide > UINT32_MAX) return false;
    *product = static_cast<std::uint32_t>(wide);
    return true;
}

std::uint32_t AbsoluteRows(std::int32_t height) {
    return height < 0 ? 0u - static_cast<std::uint32_t>(height) : static_cast<std::uint32_t>(height);
}

LayoutFault DescribePackedDib(const BITMAPINFOHEADER& header, PackedDibLayout* layout) {
    PackedDibLayout result;
    if (header.biSize < sizeof(BITMAPINFOHEADER)) return LayoutFault::HeaderSize;
    if (header.biWidth < 0) return LayoutFault::NegativeWidth;
    result.headerBytes = header.biSize;
    result.rowCount = AbsoluteRows(header.biHeight);
    if (!CheckedMultiply(header.biClrUsed, 4u, &result.colorTableBytes) ||
        !CheckedAdd(result.headerBytes, result.colorTableBytes, &result.pixelOffset) ||
        !CheckedRowStride(header.biBitCount, header.biWidth, &result.rowStride) ||
        !CheckedMultiply(result.rowStride, result.rowCount, &result.pixelBytes) ||
        !CheckedAdd(result.pixelOffset, result.pixelBytes, &result.totalBytes)) {
        return LayoutFault::TooLarge;
    }
    *layout = result;
    return LayoutFault::None;
}

const char* LayoutFaultText(LayoutFault fault) {
    switch (fault) {
        case LayoutFault::None: return "no fault";
        case LayoutFault::HeaderSize: return "bitmap header shorter than 40 bytes";
        case LayoutFault::NegativeWidth: return "negative width";
        case LayoutFault::TooLarge: return "image size does not fit in 32 bits";
    }
    return "unknown layout fault";
}

}  // namespace zuzuviz
