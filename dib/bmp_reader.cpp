// The BMP reader: file header optional, info or core bitmap header.
//
// Blocks are zero-filled when they are allocated or grown, so a colour
// table or bits that the file cuts short read as zero bytes, never as
// stale memory.  Positions are handled in 64 bits (with the high part of
// SetFilePointer), so that an image embedded far into a file, or a hostile
// bfOffBits, cannot make a position wrap.
#include <cstring>

#include "dib/bmp_compression.h"
#include "dib/bmp_file.h"
#include "dib/bmp_header.h"

namespace zuzuviz {
namespace {

constexpr WORD kFileSignature = 0x4D42;  // "BM"
constexpr UINT kZeroFilledMoveable = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Moves the position by a 64-bit distance from `method`'s origin and, when
// asked, says where it now stands.
bool Move(HANDLE file, std::uint64_t distance, DWORD method, std::uint64_t* position) {
    LONG high = static_cast<LONG>(distance >> 32);
    const DWORD low = SetFilePointer(file, static_cast<LONG>(distance & 0xFFFFFFFFu), &high, method);
    // With a high part the low answer alone is ambiguous: a failure leaves
    // the high part as given, and only position 4 GiB - 1 looks the same.
    if (low == INVALID_SET_FILE_POINTER && high == static_cast<LONG>(distance >> 32)) return false;
    if (position != nullptr) {
        *position = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low;
    }
    return true;
}

bool CurrentPosition(HANDLE file, std::uint64_t* position) { return Move(file, 0, FILE_CURRENT, position); }

bool SeekTo(HANDLE file, std::uint64_t position) { return Move(file, position, FILE_BEGIN, nullptr); }

// The file's length from `from` on, leaving the position at `resumeAt`;
// UINT64_MAX when the end cannot be found.
std::uint64_t BytesFrom(HANDLE file, std::uint64_t from, std::uint64_t resumeAt) {
    std::uint64_t end = 0;
    const bool found = Move(file, 0, FILE_END, &end);
    SeekTo(file, resumeAt);
    if (!found) return UINT64_MAX;
    return end > from ? end - from : 0;
}

bool ReadExactly(HANDLE file, void* destination, std::uint32_t bytes) {
    if (bytes == 0) return true;
    DWORD arrived = 0;
    ReadFile(file, destination, bytes, &arrived, nullptr);
    return arrived == bytes;
}

// RGBTRIPLEs widened to RGBQUADs in place, from the last entry to the
// first, so that no entry is overwritten before it has been read.
void WidenTriples(std::uint8_t* table, std::uint32_t entries) {
    for (std::size_t i = entries; i-- > 0;) {
        const std::uint8_t blue = table[3 * i];
        const std::uint8_t green = table[3 * i + 1];
        const std::uint8_t red = table[3 * i + 2];
        std::uint8_t* quad = table + 4 * i;
        quad[0] = blue;
        quad[1] = green;
        quad[2] = red;
        quad[3] = 0;
    }
}

// Fills the block reserved by `plan` after its first 40 bytes: the further
// header bytes, then the colour masks and the colour table.  False when the
// further header bytes are cut short; a table cut short is kept, zero where
// nothing arrived.
bool ReadRestOfHeaderAndTable(HANDLE file, const BitmapHeaderPlan& plan, std::uint8_t* block) {
    if (!ReadExactly(file, block + kBitmapHeaderReadBytes, plan.extraHeaderBytes)) return false;
    if (plan.tableReadBytes == 0) return true;
    std::uint8_t* table = block + plan.header.biSize;
    DWORD arrived = 0;
    ReadFile(file, table, plan.tableReadBytes, &arrived, nullptr);
    if (plan.coreHeader) WidenTriples(table, plan.colorCount);
    return true;
}

// A 24-bit BI_RGB header whose biSizeImage is short of stride x |height|
// while the file holds every row: the block is given all the rows, as the
// peers read such files, so that it holds what its geometry describes and
// the pixel walkers take it.  Other short sizes keep what they say.
void WidenShortRgbBits(HANDLE file, BITMAPINFOHEADER* header) {
    if (header->biCompression != BI_RGB || header->biBitCount != 24 || header->biSizeImage == 0) return;
    PackedDibLayout geometry;
    if (DescribePackedDib(*header, &geometry) != LayoutFault::None) return;
    if (header->biSizeImage >= geometry.pixelBytes) return;
    std::uint64_t position = 0;
    if (!CurrentPosition(file, &position)) return;
    const std::uint64_t held = BytesFrom(file, position, position);
    if (held != UINT64_MAX && held >= geometry.pixelBytes) header->biSizeImage = geometry.pixelBytes;
}

// The bits a block from ReadDIBFromHandle gets, with the file positioned
// at their first byte: as many as its header says (a short 24-bit size
// widened, above), but compressed bits no more than the file still holds
// (uncompressed ones were bounded by the geometry before).  False when
// compressed bits are missing altogether or the file's end cannot be found.
bool BitsToRead(HANDLE file, BITMAPINFOHEADER* header, PackedDibLayout* layout) {
    WidenShortRgbBits(file, header);
    if (DescribeStoredDib(*header, layout) != LayoutFault::None) return false;
    if (BitsSizedByGeometry(header->biCompression) || layout->pixelBytes == 0) return true;
    std::uint64_t position = 0;
    if (!CurrentPosition(file, &position)) return false;
    const std::uint64_t held = BytesFrom(file, position, position);
    if (held == UINT64_MAX || held == 0) return false;
    if (held < layout->pixelBytes) {
        header->biSizeImage = static_cast<std::uint32_t>(held);
        return DescribeStoredDib(*header, layout) == LayoutFault::None;
    }
    return true;
}

// Grows a block from ReadDIBFromHandle to its full size and reads the bits
// into it from the file's position.  Frees the block on failure.
HGLOBAL ReadBits(HANDLE file, HGLOBAL dib) {
    BITMAPINFOHEADER header;
    void* start = GlobalLock(dib);
    if (start == nullptr) {
        GlobalFree(dib);
        return nullptr;
    }
    std::memcpy(&header, start, sizeof header);
    PackedDibLayout layout;
    const bool sized = BitsToRead(file, &header, &layout);
    // The header keeps the length of the bits the block holds.
    if (sized) std::memcpy(start, &header, sizeof header);
    GlobalUnlock(dib);
    if (!sized) {
        GlobalFree(dib);
        return nullptr;
    }

    HGLOBAL grown = GlobalReAlloc(dib, layout.totalBytes, kZeroFilledMoveable);
    if (grown == nullptr) {
        GlobalFree(dib);
        return nullptr;
    }
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(grown));
    if (bytes == nullptr) {
        GlobalFree(grown);
        return nullptr;
    }
    // Bits cut short still load; what did not arrive stays zero.
    DWORD arrived = 0;
    ReadFile(file, bytes + layout.pixelOffset, layout.pixelBytes, &arrived, nullptr);
    GlobalUnlock(grown);
    return grown;
}

}  // namespace

HGLOBAL ReadDIBFromHandle(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    std::uint64_t start = 0;
    if (!CurrentPosition(file, &start)) return nullptr;

    BITMAPFILEHEADER fileHeader;
    if (!ReadExactly(file, &fileHeader, sizeof fileHeader)) return nullptr;
    std::uint64_t headerStart = start + sizeof fileHeader;
    if (fileHeader.bfType != kFileSignature) {
        // No file header: those bytes begin the bitmap header.
        fileHeader.bfOffBits = 0;
        headerStart = start;
        if (!SeekTo(file, start)) return nullptr;
    }

    std::uint8_t raw[kBitmapHeaderReadBytes];
    if (!ReadExactly(file, raw, sizeof raw)) return nullptr;
    const std::uint64_t bytesFromHeader = BytesFrom(file, headerStart, headerStart + kBitmapHeaderReadBytes);
    BitmapHeaderPlan plan;
    if (PlanBitmapHeader(raw, bytesFromHeader, &plan) != BitmapHeaderFault::None) return nullptr;
    // The first colour entry follows the 12-byte core header directly.
    if (plan.coreHeader && !SeekTo(file, headerStart + sizeof(BITMAPCOREHEADER))) return nullptr;

    HGLOBAL dib = GlobalAlloc(kZeroFilledMoveable, plan.tableBlockBytes);
    if (dib == nullptr) return nullptr;
    auto* block = static_cast<std::uint8_t*>(GlobalLock(dib));
    if (block == nullptr) {
        GlobalFree(dib);
        return nullptr;
    }
    std::memcpy(block, &plan.header, sizeof plan.header);
    const bool complete = ReadRestOfHeaderAndTable(file, plan, block);
    GlobalUnlock(dib);
    if (!complete) {
        GlobalFree(dib);
        return nullptr;
    }

    // bfOffBits counts from the file header's first byte, wherever it lies.
    if (fileHeader.bfOffBits != 0) SeekTo(file, start + fileHeader.bfOffBits);
    return dib;
}

HGLOBAL LoadDIBFromFile(const char* fileName) {
    if (fileName == nullptr) return nullptr;
    HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    HGLOBAL dib = ReadDIBFromHandle(file);
    if (dib != nullptr) dib = ReadBits(file, dib);
    CloseHandle(file);
    return dib;
}

}  // namespace zuzuviz
