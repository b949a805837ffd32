// DIBImage transforms: negative, quarter and half turns, top-to-bottom flip.
//
// Every figure these operations walk by comes from the accessors (through
// the table) or from the header, so none of it is trusted: each operation
// first makes sure that every byte it will touch lies inside the held block,
// and refuses with nothing changed otherwise.
#include <cstdlib>
#include <cstring>

#include "dib/dib_layout.h"
#include "image/dib_image.h"

namespace zuzuviz {
namespace {

constexpr std::uint32_t kBytesPerPixel = 3;
// A quarter turn goes tile by tile, so that the old rows and the new rows
// of one tile (and their pages) stay in cache while it is turned.
constexpr std::uint32_t kTurnTile = 16;

// Whether `bytes` bytes from `start` lie inside a block of `blockBytes`
// bytes at `block`.  SIZE_MAX stands for a block that is no global block,
// whose size cannot be known and which is taken on trust.
bool SpanInsideBlock(const unsigned char* block, std::size_t blockBytes, const void* start, std::uint64_t bytes) {
    if (blockBytes == SIZE_MAX) return true;
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    const auto at = reinterpret_cast<std::uintptr_t>(start);
    if (at < first) return false;
    const std::uint64_t offset = at - first;
    return offset <= blockBytes && bytes <= blockBytes - offset;
}

// Whether `header` (null for a block too short for one) describes a block
// that these operations can work from, and `blockBytes` hold everything it
// describes: not when the header is shorter than 40 bytes, a size is
// negative (top-down rows are not addressed) or beyond 32 bits, or the
// header promises more than the block holds.
bool HoldsSoundHeader(const BITMAPINFOHEADER* header, std::size_t blockBytes) {
    PackedDibLayout layout;
    return header != nullptr && header->biHeight >= 0 && DescribePackedDib(*header, &layout) == LayoutFault::None &&
           layout.totalBytes <= blockBytes;
}

void CopyPixel(std::uint8_t* to, const std::uint8_t* from) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// The pixels of one picture and where they go: `from` holds `rows` rows of
// `columns` pixels at `fromStride`, `to` receives rows at `toStride`.
struct TurnPlan {
    const std::uint8_t* from;
    std::uint8_t* to;
    std::size_t fromStride;
    std::size_t toStride;
    std::uint32_t columns;
    std::uint32_t rows;
};

// The loops below read the plan through locals: stores through a byte
// pointer may alias any object in memory, which would otherwise force a
// reload of every figure after every pixel.

// Old pixel j of stored row i goes to new pixel i of stored row
// columns - 1 - j (clockwise) or to new pixel rows - 1 - i of stored row j
// (counter-clockwise).  Offsets step by whole pixels and rows; a step below
// zero is taken in unsigned arithmetic and wraps only past the last pixel.
void TurnQuarter(const TurnPlan& plan, bool clockwise) {
    const std::uint8_t* const from = plan.from;
    std::uint8_t* const to = plan.to;
    const std::size_t fromStride = plan.fromStride;
    const std::uint32_t columns = plan.columns;
    const std::uint32_t rows = plan.rows;
    if (columns == 0 || rows == 0) return;
    // Moving one old column on moves one new row back (or on).
    const std::size_t newRowStep = clockwise ? 0 - plan.toStride : plan.toStride;
    // Moving one old row on moves one new pixel on (or back).
    const std::size_t newPixelStep = clockwise ? kBytesPerPixel : 0 - std::size_t{kBytesPerPixel};
    const std::size_t firstNewRow = clockwise ? (columns - std::size_t{1}) * plan.toStride : 0;
    for (std::uint32_t tileRow = 0; tileRow < rows; tileRow += kTurnTile) {
        const std::uint32_t tileRows = rows - tileRow < kTurnTile ? rows - tileRow : kTurnTile;
        const std::size_t newPixel = clockwise ? tileRow : rows - std::size_t{1} - tileRow;
        for (std::uint32_t tileColumn = 0; tileColumn < columns; tileColumn += kTurnTile) {
            const std::uint32_t tileColumns = columns - tileColumn < kTurnTile ? columns - tileColumn : kTurnTile;
            std::size_t fromColumn = tileRow * fromStride + kBytesPerPixel * tileColumn;
            std::size_t toRow = firstNewRow + tileColumn * newRowStep + kBytesPerPixel * newPixel;
            for (std::uint32_t column = 0; column < tileColumns; ++column) {
                std::size_t fromOffset = fromColumn;
                std::size_t toOffset = toRow;
                for (std::uint32_t row = 0; row < tileRows; ++row) {
                    CopyPixel(to + toOffset, from + fromOffset);
                    fromOffset += fromStride;
                    toOffset += newPixelStep;
                }
                fromColumn += kBytesPerPixel;
                toRow += newRowStep;
            }
        }
    }
}

// Old pixel j of stored row i goes to pixel columns - 1 - j of stored row
// rows - 1 - i.
void TurnHalf(const TurnPlan& plan) {
    const std::uint32_t columns = plan.columns;
    const std::uint32_t rows = plan.rows;
    if (columns == 0) return;
    const std::size_t lastPixel = kBytesPerPixel * (columns - std::size_t{1});
    for (std::uint32_t row = 0; row < rows; ++row) {
        const std::uint8_t* const from = plan.from + row * plan.fromStride;
        std::uint8_t* const to = plan.to + (rows - std::size_t{1} - row) * plan.toStride + lastPixel;
        for (std::uint32_t column = 0; column < columns; ++column) {
            CopyPixel(to - kBytesPerPixel * column, from + kBytesPerPixel * column);
        }
    }
}

// Zeroes the bytes between the last pixel and the stride of each of `rows`
// rows: a fresh block is not zero-filled on every platform, and its stale
// bytes must reach no picture or file.
void ClearRowPadding(std::uint8_t* rows, std::size_t stride, std::size_t pixelBytes, std::uint32_t rowCount) {
    if (pixelBytes >= stride) return;
    const std::size_t padding = stride - pixelBytes;
    for (std::uint32_t row = 0; row < rowCount; ++row) {
        std::memset(rows + row * stride + pixelBytes, 0, padding);
    }
}

}  // namespace

int DIBImage::Invert() {
    const std::size_t blockBytes = HeldBlockBytes();
    if (!HoldsSoundHeader(HeldHeader(), blockBytes)) return 0;
    if (GetBitCount() != 24) return 0;
    if (GetBits() == nullptr) return 0;
    const std::int32_t width = GetWidth();
    const std::int32_t height = GetHeight();
    if (width < 0 || height < 0) return 0;

    std::uint32_t pixelBytes = 0;
    if (!CheckedMultiply(kBytesPerPixel, static_cast<std::uint32_t>(width), &pixelBytes)) return 0;
    // A side of 0 leaves nothing to rewrite, however long the other side.
    if (pixelBytes == 0 || height == 0) return 1;
    // Every row is checked before the first is rewritten, so that a refusal
    // changes nothing.
    for (std::int32_t row = 0; row < height; ++row) {
        const std::uint8_t* p = GetRow(row);
        if (p != nullptr && !SpanInsideBlock(block_, blockBytes, p, pixelBytes)) return 0;
    }
    const std::size_t rowBytes = pixelBytes;  // a local the byte stores cannot alias
    for (std::int32_t row = 0; row < height; ++row) {
        std::uint8_t* p = GetRow(row);
        if (p == nullptr) continue;
        for (std::size_t i = 0; i < rowBytes; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
    }
    return 1;
}

int DIBImage::Rotate(std::int32_t angle) {
    if (!HoldsSoundHeader(HeldHeader(), HeldBlockBytes())) return 0;
    if (GetBitCount() != 24) return 0;
    const std::int32_t width = GetWidth();
    const std::int32_t height = GetHeight();
    if (width < 0 || height < 0) return 0;

    // The old block as the turn reads it: the header and colour table as
    // stored, then `height` rows of `width` 24-bit pixels.
    BITMAPINFOHEADER source;
    std::memcpy(&source, block_, sizeof source);
    source.biWidth = width;
    source.biHeight = height;
    source.biBitCount = 24;
    PackedDibLayout old;
    if (DescribePackedDib(source, &old) != LayoutFault::None || !HeldBlockHolds(old)) return 0;

    if (angle == 0) return 1;
    if (angle != 90 && angle != 180 && angle != 270) return 0;
    const bool quarterTurn = angle != 180;

    // A quarter turn makes rows of `height` pixels, `width` of them.
    std::uint32_t newStride = old.rowStride;
    std::uint32_t newRows = old.rowCount;
    if (quarterTurn) {
        if (!CheckedRowStride(24, height, &newStride)) return 0;
        newRows = static_cast<std::uint32_t>(width);
    }
    std::uint32_t newPixelBytes = 0;
    std::uint32_t newBlockBytes = 0;
    if (!CheckedMultiply(newStride, newRows, &newPixelBytes) ||
        !CheckedAdd(old.pixelOffset, newPixelBytes, &newBlockBytes)) {
        return 0;
    }

    // The new block belongs to this function until it replaces the old one.
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, newBlockBytes);
    if (handle == nullptr) return 0;
    auto* turned = static_cast<unsigned char*>(GlobalLock(handle));
    if (turned == nullptr) {
        GlobalFree(handle);
        return 0;
    }

    // The whole header (biSize bytes, so longer headers survive) and the
    // colour table; the pixels follow them as in the old block.
    std::memcpy(turned, block_, old.pixelOffset);
    if (quarterTurn) {
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(turned);
        header->biWidth = height;
        header->biHeight = width;
        header->biSizeImage = newPixelBytes;
    }
    const TurnPlan plan{block_ + old.pixelOffset,          turned + old.pixelOffset,          old.rowStride, newStride,
                        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    if (quarterTurn) {
        TurnQuarter(plan, angle == 90);
    } else {
        TurnHalf(plan);
    }
    const std::uint32_t newWidth = static_cast<std::uint32_t>(quarterTurn ? height : width);
    ClearRowPadding(turned + old.pixelOffset, newStride, std::size_t{kBytesPerPixel} * newWidth, newRows);

    // Only now is the old block let go; the new one keeps the lock above.
    Free();
    block_ = turned;
    return 1;
}

int DIBImage::FlipVertical() {
    const std::size_t blockBytes = HeldBlockBytes();
    if (!HoldsSoundHeader(HeldHeader(), blockBytes)) return 0;
    std::uint8_t* bits = GetBits();
    if (bits == nullptr) return 0;
    const std::size_t stride = GetRowStride();
    const std::int32_t height = GetHeight();
    if (height < 0 || GetWidth() < 0) return 0;
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint32_t>(height);
    if (!SpanInsideBlock(block_, blockBytes, bits, rowBytes)) return 0;
    if (height < 2 || stride == 0) return 1;  // no row changes place

    // Without scratch memory nothing moves, and the flip still answers 1.
    auto* scratch = static_cast<std::uint8_t*>(std::malloc(stride));
    if (scratch == nullptr) return 1;
    std::uint8_t* low = bits;
    std::uint8_t* high = bits + (static_cast<std::size_t>(height) - 1) * stride;
    for (std::int32_t pair = 0; pair < height / 2; ++pair) {
        std::memcpy(scratch, low, stride);
        std::memcpy(low, high, stride);
        std::memcpy(high, scratch, stride);
        low += stride;
        high -= stride;
    }
    std::free(scratch);
    return 1;
}

}  // namespace zuzuviz
