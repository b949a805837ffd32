#include "codecs/jpeg_stream.h"

#include <cstring>

namespace zuzuviz::codecs {
namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kHuffmanTable = 0xC4;
constexpr std::uint8_t kArithmeticTable = 0xCC;
constexpr std::uint8_t kReservedJpg = 0xC8;
constexpr std::uint8_t kFirstFrame = 0xC0;
constexpr std::uint8_t kLastFrame = 0xCF;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kLastRestart = 0xD7;
constexpr std::uint8_t kTem = 0x01;
constexpr std::uint8_t kApp14 = 0xEE;

bool IsFrameMarker(std::uint8_t marker) {
    return marker >= kFirstFrame && marker <= kLastFrame && marker != kHuffmanTable && marker != kReservedJpg &&
           marker != kArithmeticTable;
}

std::uint64_t Ceiling(std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step; }

bool ReadFrame(std::uint8_t marker, const std::uint8_t* segment, std::size_t length, JpegFrame& frame) {
    if (length < 6) return false;
    frame.found = true;
    frame.marker = marker;
    frame.precision = segment[0];
    frame.height = static_cast<std::uint32_t>(segment[1] << 8 | segment[2]);
    frame.width = static_cast<std::uint32_t>(segment[3] << 8 | segment[4]);
    frame.components = segment[5];
    // SOF1-3, 5-7, 9-11, 13-15: the low two bits say extended, progressive
    // or lossless; 5 and up are hierarchical, 9 and up arithmetic-coded.
    const unsigned kind = marker - kFirstFrame;
    frame.progressive = kind % 4 == 2;
    frame.lossless = kind % 4 == 3;
    frame.hierarchical = kind % 8 >= 5;
    frame.arithmetic = kind >= 8;
    if (frame.components == 0 || length < 6 + 3u * frame.components) return false;
    for (unsigned c = 0; c < frame.components && c < 4; ++c) {
        const std::uint8_t* component = segment + 6 + 3 * c;
        frame.ids[c] = component[0];
        frame.horizontal[c] = component[1] >> 4;
        frame.vertical[c] = component[1] & 0x0F;
        if (frame.horizontal[c] == 0 || frame.vertical[c] == 0) return false;
    }
    return true;
}

// The blocks a scan of the listed components codes: one component's own
// blocks, or whole MCUs of interleaved ones.
std::uint64_t BlocksInScan(const JpegFrame& frame, const std::uint8_t* scanIds, unsigned count) {
    unsigned largestH = 1;
    unsigned largestV = 1;
    for (unsigned c = 0; c < frame.components && c < 4; ++c) {
        if (frame.horizontal[c] > largestH) largestH = frame.horizontal[c];
        if (frame.vertical[c] > largestV) largestV = frame.vertical[c];
    }
    std::uint64_t blocks = 0;
    if (count == 1) {
        for (unsigned c = 0; c < frame.components && c < 4; ++c) {
            if (frame.ids[c] != scanIds[0]) continue;
            const std::uint64_t columns = Ceiling(std::uint64_t{frame.width} * frame.horizontal[c], largestH);
            const std::uint64_t rows = Ceiling(std::uint64_t{frame.height} * frame.vertical[c], largestV);
            blocks = Ceiling(columns, 8) * Ceiling(rows, 8);
        }
        return blocks;
    }
    const std::uint64_t units = Ceiling(frame.width, 8u * largestH) * Ceiling(frame.height, 8u * largestV);
    for (unsigned s = 0; s < count; ++s) {
        for (unsigned c = 0; c < frame.components && c < 4; ++c) {
            if (frame.ids[c] == scanIds[s]) blocks += units * frame.horizontal[c] * frame.vertical[c];
        }
    }
    return blocks;
}

}  // namespace

JpegStream WalkJpegStream(const std::uint8_t* data, std::size_t size) {
    JpegStream stream;
    if (size < 2 || data[0] != kMarker || data[1] != kStartOfImage) {
        stream.fault = "no start-of-image marker";
        return stream;
    }
    std::size_t at = 2;
    while (at < size) {
        if (data[at] != kMarker) {
            stream.fault = "data where a marker should be";
            return stream;
        }
        while (at < size && data[at] == kMarker) ++at;  // fill bytes
        if (at == size) return stream;
        const std::uint8_t marker = data[at++];
        if (marker == kEndOfImage) {
            stream.reachesEnd = true;
            return stream;
        }
        if (marker == kTem || (marker >= kFirstRestart && marker <= kLastRestart)) continue;
        if (marker == kStartOfImage) {
            stream.fault = "a second start-of-image marker";
            return stream;
        }
        if (size - at < 2) return stream;
        const std::size_t length = static_cast<std::size_t>(data[at] << 8 | data[at + 1]);
        if (length < 2) {
            stream.fault = "a marker segment shorter than its length field";
            return stream;
        }
        if (length > size - at) return stream;
        const std::uint8_t* segment = data + at + 2;
        const std::size_t segmentBytes = length - 2;
        at += length;

        if (IsFrameMarker(marker)) {
            if (stream.frame.found || !ReadFrame(marker, segment, segmentBytes, stream.frame)) {
                stream.fault = "a bad or second frame header";
                return stream;
            }
            continue;
        }
        if (marker == kApp14 && segmentBytes >= 5 && std::memcmp(segment, "Adobe", 5) == 0) stream.adobe = true;
        if (marker != kStartOfScan) continue;

        if (!stream.frame.found || segmentBytes < 1 || segmentBytes < 4 + 2u * segment[0] || segment[0] == 0 ||
            segment[0] > 4) {
            stream.fault = "a bad scan header";
            return stream;
        }
        ++stream.scans;
        const unsigned count = segment[0];
        std::uint8_t scanIds[4];
        for (unsigned s = 0; s < count; ++s) scanIds[s] = segment[1 + 2 * s];
        const unsigned spectralStart = segment[1 + 2 * count];
        const unsigned approximationHigh = segment[3 + 2 * count] >> 4;

        // The entropy-coded data runs to the next marker other than a
        // restart; a stuffed 0 after 0xFF is no data of its own.
        std::uint64_t entropyBytes = 0;
        while (at < size) {
            if (data[at] != kMarker) {
                ++entropyBytes;
                ++at;
                continue;
            }
            if (at + 1 == size) return stream;
            const std::uint8_t next = data[at + 1];
            if (next == 0) {
                ++entropyBytes;
                at += 2;
            } else if (next >= kFirstRestart && next <= kLastRestart) {
                at += 2;
            } else {
                break;
            }
        }
        const JpegFrame& frame = stream.frame;
        const bool dcScan = spectralStart == 0;
        if (dcScan && !frame.arithmetic && !frame.lossless && frame.height != 0) {
            const unsigned bitsPerBlock = frame.progressive || approximationHigh != 0 ? 1 : 2;
            const std::uint64_t blocks = BlocksInScan(frame, scanIds, count);
            if (entropyBytes * 8 < blocks * bitsPerBlock) {
                stream.fault = "too little data for " + std::to_string(frame.width) + " x " +
                               std::to_string(frame.height) + " pixels";
                return stream;
            }
        }
        if (at >= size) return stream;
    }
    return stream;
}

}  // namespace zuzuviz::codecs
