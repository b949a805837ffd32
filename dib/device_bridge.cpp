// Device bitmap capture and DIB blitting.
#include "dib/device_bridge.h"

#include <cstring>

#include "dib/capture_layout.h"
#include "dib/dib_layout.h"

namespace zuzuviz {
namespace {

constexpr std::uint32_t kHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr std::uint32_t kMaskBytes = 3 * sizeof(DWORD);

// Formats whose conversion puts nothing but 4-byte colour entries (or the
// 2-byte indices of DIB_PAL_COLORS) between the header and the bits: the
// capture's block has room for nothing else, such as colour masks.
bool CapturableFormat(DWORD compression, std::uint16_t bitCount) {
    switch (compression) {
        case BI_RGB:
            return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
                   bitCount == 32;
        case BI_RLE8:
            return bitCount == 8;
        case BI_RLE4:
            return bitCount == 4;
        default:
            return false;
    }
}

std::uint32_t TableRoom(std::uint16_t bitCount) { return bitCount <= 8 ? 1u << bitCount : 0u; }

// The header's own description of the block (with the colour count the
// capture gave it) fits in `blockBytes`, and the bits lie where it says.
bool HeaderFitsBlock(const BITMAPINFOHEADER& header, std::uint32_t colourCount, std::uint32_t blockBytes) {
    if (header.biSize != kHeaderBytes || header.biClrUsed != colourCount) return false;
    if (header.biCompression != BI_RGB) return true;  // sized by biSizeImage, checked before
    PackedDibLayout layout;
    return DescribePackedDib(header, &layout) == LayoutFault::None && layout.totalBytes <= blockBytes;
}

// The block of a capture, made inside its memory context: first sized for
// the header and the colour table of the bit count asked for and described
// by the platform, then grown to what it reported and filled with the bits.
// Null, with nothing left allocated, on failure.
HGLOBAL ConvertBitmap(HDC dc, HBITMAP bitmap, const BITMAP& description, BITMAPINFOHEADER header, WORD usage) {
    const std::uint16_t bitCount = header.biBitCount;
    const DWORD compression = header.biCompression;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, kHeaderBytes + 4 * TableRoom(bitCount));
    if (block == nullptr) return nullptr;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(bytes, &header, sizeof header);
    const int described =
        GetDIBits(dc, bitmap, 0, AbsoluteRows(header.biHeight), nullptr, reinterpret_cast<BITMAPINFO*>(bytes), usage);
    std::memcpy(&header, bytes, sizeof header);
    GlobalUnlock(block);

    const std::uint32_t colourCount = CaptureColourCount(header);
    std::uint32_t imageBytes = 0;
    std::uint32_t tableBytes = 0;
    std::uint32_t bitsOffset = 0;
    std::uint32_t blockBytes = 0;
    // A failed conversion would leave the bits undefined: refuse it.
    if (described == 0 || header.biSize != kHeaderBytes ||
        (header.biBitCount <= 8 && colourCount > TableRoom(header.biBitCount)) ||
        !CaptureImageBytes(header, bitCount, description, compression, &imageBytes) ||
        !CheckedMultiply(colourCount, 4, &tableBytes) || !CheckedAdd(header.biSize, tableBytes, &bitsOffset) ||
        !CheckedAdd(bitsOffset, imageBytes, &blockBytes)) {
        GlobalFree(block);
        return nullptr;
    }
    HGLOBAL grown = GlobalReAlloc(block, blockBytes, GMEM_MOVEABLE);
    if (grown == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    bytes = static_cast<unsigned char*>(GlobalLock(grown));
    if (bytes == nullptr) {
        GlobalFree(grown);
        return nullptr;
    }
    // Grown room is not zero-filled on every platform: whatever the
    // conversion leaves unwritten (rows it stops short of, the slack of a
    // compressed format) must hold no stale bytes.
    std::memset(bytes + bitsOffset, 0, imageBytes);
    auto* info = reinterpret_cast<BITMAPINFO*>(bytes);
    const int copied = GetDIBits(dc, bitmap, 0, AbsoluteRows(header.biHeight), bytes + bitsOffset, info, usage);
    BITMAPINFOHEADER& written = info->bmiHeader;
    if (written.biClrUsed == 0 && written.biBitCount <= 8) written.biClrUsed = 1u << written.biBitCount;
    const bool whole = copied > 0 && HeaderFitsBlock(written, colourCount, blockBytes);
    GlobalUnlock(grown);
    if (!whole) {
        GlobalFree(grown);
        return nullptr;
    }
    return grown;
}

// Whether everything that drawing the block has the platform read lies
// inside it: the rows where the header places them and, after the header,
// for 8 bits and fewer a colour table of biClrUsed entries (all 2^bits when
// 0, at most that many) of 4 bytes, or 2 for DIB_PAL_COLORS; colour masks
// for BI_BITFIELDS.
bool PlatformReadsWithin(const BITMAPINFOHEADER& header, std::size_t blockBytes, WORD usage) {
    PackedDibLayout layout;
    if (DescribePackedDib(header, &layout) != LayoutFault::None || layout.totalBytes > blockBytes) {
        return false;
    }
    if (header.biCompression == BI_BITFIELDS) {
        return (header.biBitCount == 16 || header.biBitCount == 32) && kHeaderBytes + kMaskBytes <= blockBytes;
    }
    // Run-length data is read to its end code, wherever that lies: not drawn.
    if (header.biCompression != BI_RGB) return false;
    if (header.biBitCount > 8) return true;
    const std::uint32_t capacity = 1u << header.biBitCount;
    const std::uint64_t entries = header.biClrUsed == 0 || header.biClrUsed > capacity ? capacity : header.biClrUsed;
    const std::uint64_t entryBytes = usage == DIB_PAL_COLORS ? 2 : 4;
    return header.biSize + entries * entryBytes <= blockBytes;
}

// a x b in 32 bits, wrapping as the platform's own arithmetic would.
std::int32_t WrappingProduct(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

}  // namespace

HGLOBAL CaptureBitmapAsDIB(HBITMAP bitmap, DWORD compression, WORD bitCount, HPALETTE palette, WORD usage) {
    if (bitmap == nullptr) return nullptr;
    if (palette == nullptr) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    // What cannot be described, or converted into this block's layout, is
    // refused before anything is made.
    BITMAP description;
    std::memset(&description, 0, sizeof description);
    if (GetObjectA(bitmap, sizeof description, &description) != static_cast<int>(sizeof description) ||
        description.bmWidth <= 0 || description.bmHeight <= 0) {
        return nullptr;
    }
    if (bitCount == 0) bitCount = static_cast<WORD>(description.bmPlanes * description.bmBitsPixel);
    if (!CapturableFormat(compression, bitCount)) return nullptr;

    BITMAPINFOHEADER header;
    std::memset(&header, 0, sizeof header);
    header.biSize = kHeaderBytes;
    header.biWidth = description.bmWidth;
    header.biHeight = description.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = compression;

    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return nullptr;
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    HGLOBAL result = ConvertBitmap(dc, bitmap, description, header, usage);
    SelectPalette(dc, previous, FALSE);
    DeleteDC(dc);
    return result;
}

int BlitDIB(HDC dc, std::int32_t destX, std::int32_t destY, std::int32_t destWidth, std::int32_t destHeight,
            HGLOBAL dib, HPALETTE palette, std::int32_t srcX, std::int32_t srcY, std::int32_t srcWidth,
            std::int32_t srcHeight, DWORD rop, WORD usage) {
    if (dib == nullptr) return PatBlt(dc, destX, destY, destWidth, destHeight, rop);

    HPALETTE previous = nullptr;
    if (palette != nullptr) {
        previous = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    int result = 0;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(dib));
    if (bytes != nullptr) {
        const std::size_t blockBytes = GlobalSize(dib);
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
        // The block is drawn only when everything the platform reads lies inside it.
        if (blockBytes >= kHeaderBytes && PlatformReadsWithin(*header, blockBytes, usage)) {
            if (srcWidth == -1 && srcHeight == -1) {
                srcWidth = header->biWidth;
                srcHeight = header->biHeight;
            }
            if (destWidth < 0 && destHeight < 0) {
                destWidth = WrappingProduct(srcWidth, WrappingProduct(destWidth, -1));
                destHeight = WrappingProduct(srcHeight, WrappingProduct(destHeight, -1));
            }
            const unsigned char* bits = bytes + header->biSize + 4 * std::size_t{header->biClrUsed};
            const int lines = StretchDIBits(dc, destX, destY, destWidth, destHeight, srcX, srcY, srcWidth, srcHeight,
                                            bits, reinterpret_cast<const BITMAPINFO*>(bytes), usage, rop);
            result = lines > 0 ? 1 : 0;
        }
    }
    // SelectObject takes no palettes: the earlier one goes back the way it came.
    if (palette != nullptr && previous != nullptr) SelectPalette(dc, previous, FALSE);
    if (bytes != nullptr) GlobalUnlock(dib);
    return result;
}

}  // namespace zuzuviz
