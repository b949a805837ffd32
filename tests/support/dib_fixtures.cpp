#include "tests/support/dib_fixtures.h"

#include <cstring>
#include <stdexcept>

#include "dib/dib_layout.h"

namespace zuzuviz::testing {

BITMAPINFOHEADER InfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::uint32_t clrUsed) {
    BITMAPINFOHEADER header;
    std::memset(&header, 0, sizeof header);
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biSizeImage = RowStride(bitCount, width) * AbsoluteRows(height);
    header.biClrUsed = clrUsed;
    return header;
}

HGLOBAL NewPackedDib(const BITMAPINFOHEADER& header, const std::vector<RGBQUAD>& colors,
                     const std::vector<std::uint8_t>& bits, std::size_t extraBytes) {
    const std::size_t headerBytes = header.biSize < sizeof header ? sizeof header : header.biSize;
    const std::size_t total = headerBytes + 4 * colors.size() + bits.size() + extraBytes;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
    if (block == nullptr) throw std::runtime_error("GlobalAlloc failed in a fixture");
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
    std::memset(bytes, 0, total);
    std::memcpy(bytes, &header, sizeof header);
    if (!colors.empty()) std::memcpy(bytes + headerBytes, colors.data(), 4 * colors.size());
    if (!bits.empty()) std::memcpy(bytes + headerBytes + 4 * colors.size(), bits.data(), bits.size());
    GlobalUnlock(block);
    return block;
}

HGLOBAL NewDib24(std::int32_t width, std::int32_t height, const std::function<Rgb(int x, int y)>& pixel) {
    const std::uint32_t stride = RowStride(24, width);
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * AbsoluteRows(height));
    for (int y = 0; y < static_cast<int>(AbsoluteRows(height)); ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb rgb = pixel(x, y);
            std::uint8_t* p = &bits[static_cast<std::size_t>(y) * stride + 3 * x];
            p[0] = rgb.blue;
            p[1] = rgb.green;
            p[2] = rgb.red;
        }
    }
    return NewPackedDib(InfoHeader(width, height, 24), {}, bits);
}

Rgb PixelAt(HGLOBAL dib, int x, int y) {
    LockedBlock locked(dib);
    const BITMAPINFOHEADER* header = locked.header();
    const std::uint8_t* p = locked.bytes() + header->biSize + 4 * header->biClrUsed +
                            static_cast<std::size_t>(y) * RowStride(24, header->biWidth) + 3 * x;
    return Rgb{p[2], p[1], p[0]};
}

std::vector<std::uint8_t> BlockBytes(HGLOBAL block) {
    LockedBlock locked(block);
    const std::size_t size = GlobalSize(block);
    return std::vector<std::uint8_t>(locked.bytes(), locked.bytes() + size);
}

unsigned LockCount(HGLOBAL block) { return GlobalFlags(block) & GMEM_LOCKCOUNT; }

LockedBlock::LockedBlock(HGLOBAL block) : block_(block), bytes_(static_cast<std::uint8_t*>(GlobalLock(block))) {
    if (bytes_ == nullptr) throw std::runtime_error("GlobalLock failed in a fixture");
}

LockedBlock::~LockedBlock() { GlobalUnlock(block_); }

}  // namespace zuzuviz::testing
