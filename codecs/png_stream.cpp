#include "codecs/png_stream.h"

#include <cstdint>
#include <cstring>

namespace zuzuviz::codecs {
namespace {

constexpr std::size_t kSignatureBytes = 8;
constexpr std::size_t kChunkFrameBytes = 12;  // length, type, CRC
constexpr std::uint64_t kDeflateLargestRatio = 1032;
constexpr std::uint8_t kIendChunk[kChunkFrameBytes] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

std::uint32_t Big32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

unsigned SamplesPerPixel(unsigned colourType) {
    switch (colourType) {
        case 2:
            return 3;  // truecolour
        case 4:
            return 2;  // grey and alpha
        case 6:
            return 4;  // truecolour and alpha
        default:
            return 1;  // grey, palette
    }
}

constexpr std::uint64_t kHuge = UINT64_MAX;

// Saturating: a row is at most 2^31 x 64 bits, but not every row count
// times it fits in 64 bits.
std::uint64_t RowsBytes(std::uint64_t width, std::uint64_t rows, std::uint64_t bitsPerPixel) {
    if (width == 0 || rows == 0) return 0;
    const std::uint64_t row = 1 + (width * bitsPerPixel + 7) / 8;
    return rows > kHuge / row ? kHuge : rows * row;
}

}  // namespace

PngChunks WalkPngChunks(const std::uint8_t* data, std::size_t size) {
    PngChunks chunks;
    std::size_t at = kSignatureBytes;
    while (at < size) {
        if (size - at < kChunkFrameBytes) {
            chunks.cutChunkAt = at;
            return chunks;
        }
        const std::uint64_t length = Big32(data + at);
        const bool imageData = std::memcmp(data + at + 4, "IDAT", 4) == 0;
        const std::uint64_t held = size - at - kChunkFrameBytes;
        if (imageData) chunks.imageDataBytes += length < held ? length : held;
        if (length > held) {
            chunks.cutChunkAt = at;
            return chunks;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) {
            chunks.reachesEnd = true;
            return chunks;
        }
        at += kChunkFrameBytes + static_cast<std::size_t>(length);
    }
    return chunks;
}

std::uint64_t PngRawImageBytes(std::uint32_t width, std::uint32_t height, unsigned bitDepth, unsigned colourType,
                               bool interlaced) {
    const std::uint64_t bitsPerPixel = std::uint64_t{SamplesPerPixel(colourType)} * bitDepth;
    if (!interlaced) return RowsBytes(width, height, bitsPerPixel);
    // Adam7: each pass's first column and row, and its steps.
    static const unsigned kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto& pass : kPasses) {
        const std::uint64_t columns = width > pass[0] ? (width - pass[0] + pass[2] - 1) / pass[2] : 0;
        const std::uint64_t rows = height > pass[1] ? (height - pass[1] + pass[3] - 1) / pass[3] : 0;
        const std::uint64_t bytes = RowsBytes(columns, rows, bitsPerPixel);
        total = bytes > kHuge - total ? kHuge : total + bytes;
    }
    return total;
}

bool DeflateCanHold(std::uint64_t compressed, std::uint64_t raw) { return raw / kDeflateLargestRatio <= compressed; }

std::vector<std::uint8_t> ClosedPngCopy(const std::uint8_t* data, std::size_t size, const PngChunks& chunks) {
    if (chunks.cutChunkAt == 0) return std::vector<std::uint8_t>(data, data + size);
    std::vector<std::uint8_t> copy(data, data + chunks.cutChunkAt);
    const std::size_t held = size - chunks.cutChunkAt;
    if (held >= 8) {
        // The chunk's data as far as it arrived, and a CRC that a
        // decoder ignoring checksums skips.
        const std::uint8_t* chunk = data + chunks.cutChunkAt;
        const std::size_t length = Big32(chunk);
        const std::size_t arrived = held - 8 < length ? held - 8 : length;
        copy.insert(copy.end(), {static_cast<std::uint8_t>(arrived >> 24), static_cast<std::uint8_t>(arrived >> 16),
                                 static_cast<std::uint8_t>(arrived >> 8), static_cast<std::uint8_t>(arrived)});
        copy.insert(copy.end(), chunk + 4, chunk + 8 + arrived);
        copy.insert(copy.end(), 4, 0);
    }
    copy.insert(copy.end(), kIendChunk, kIendChunk + kChunkFrameBytes);
    return copy;
}

}  // namespace zuzuviz::codecs
