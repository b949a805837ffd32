#include "codecs/jpeg_markers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "codecs/resolution_units.h"

namespace zuzuviz::codecs {
namespace {

constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp2 = 0xE2;
constexpr std::uint8_t kTem = 0x01;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kLastRestart = 0xD7;

constexpr char kExifTag[] = "Exif\0";  // with the array's own zero: 6 bytes
constexpr std::size_t kExifTagBytes = 6;
constexpr char kIccTag[] = "ICC_PROFILE";  // with its zero: 12 bytes
constexpr std::size_t kIccTagBytes = 12;
// A segment's length field counts itself: at most 65535 - 2 payload bytes.
constexpr std::size_t kMaxPayload = 65533;
constexpr std::size_t kMaxIccChunkBytes = kMaxPayload - kIccTagBytes - 2;
constexpr std::size_t kMaxIccChunks = 255;

bool StartsWith(const std::uint8_t* payload, std::size_t length, const char* tag, std::size_t tagBytes) {
    return length >= tagBytes && std::memcmp(payload, tag, tagBytes) == 0;
}

void AppendSegment(std::vector<std::uint8_t>& out, std::uint8_t marker, const std::uint8_t* tag, std::size_t tagBytes,
                   const std::uint8_t* body, std::size_t bodyBytes) {
    const std::size_t length = 2 + tagBytes + bodyBytes;
    out.push_back(kMarkerPrefix);
    out.push_back(marker);
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    out.insert(out.end(), tag, tag + tagBytes);
    out.insert(out.end(), body, body + bodyBytes);
}

constexpr std::size_t kJfifUnitsAt = 13;  // from the start of the stream: SOI, APP0 marker, length, "JFIF\0", version
constexpr std::size_t kJfifBytes = 18;

// The JFIF density for a resolution: units (1 per inch, 2 per centimetre)
// and the two densities; per inch where that is a whole number, else per
// centimetre where that is, else inches rounded.  False when 16 bits
// cannot hold them.
bool JfifDensity(const Resolution& resolution, std::uint8_t* units, std::uint32_t* x, std::uint32_t* y) {
    if (!resolution.known()) return false;
    const double dpiX = DotsPerInch(resolution.x);
    const double dpiY = DotsPerInch(resolution.y);
    const bool wholeInches = dpiX == std::floor(dpiX) && dpiY == std::floor(dpiY);
    if (wholeInches || resolution.x % 100 != 0 || resolution.y % 100 != 0) {
        *units = 1;
        *x = static_cast<std::uint32_t>(std::lround(dpiX));
        *y = static_cast<std::uint32_t>(std::lround(dpiY));
    } else {
        *units = 2;
        *x = resolution.x / 100;
        *y = resolution.y / 100;
    }
    return *x > 0 && *y > 0 && *x <= 0xFFFF && *y <= 0xFFFF;
}

}  // namespace

JpegMetadata ReadJpegMetadata(const std::uint8_t* data, std::size_t size) {
    JpegMetadata metadata;
    if (size < 4 || data[0] != kMarkerPrefix || data[1] != kStartOfImage) return metadata;
    std::map<unsigned, std::vector<std::uint8_t>> iccChunks;
    unsigned iccChunkCount = 0;
    bool iccConsistent = true;

    std::size_t position = 2;
    while (position + 1 < size) {
        if (data[position] != kMarkerPrefix) break;  // not at a marker: stop looking
        const std::uint8_t marker = data[position + 1];
        if (marker == kMarkerPrefix) {  // fill byte
            ++position;
            continue;
        }
        if (marker == kStartOfScan || marker == kEndOfImage) break;
        if (marker == kTem || (marker >= kFirstRestart && marker <= kLastRestart)) {
            position += 2;
            continue;
        }
        if (position + 4 > size) break;
        const std::size_t length = static_cast<std::size_t>(data[position + 2]) << 8 | data[position + 3];
        if (length < 2 || length > size - position - 2) break;
        const std::uint8_t* payload = data + position + 4;
        const std::size_t payloadBytes = length - 2;

        if (marker == kApp1 && metadata.exif.empty() && StartsWith(payload, payloadBytes, kExifTag, kExifTagBytes)) {
            metadata.exif.assign(payload + kExifTagBytes, payload + payloadBytes);
        } else if (marker == kApp2 && StartsWith(payload, payloadBytes, kIccTag, kIccTagBytes) &&
                   payloadBytes >= kIccTagBytes + 2) {
            const unsigned sequence = payload[kIccTagBytes];
            const unsigned count = payload[kIccTagBytes + 1];
            if (iccChunkCount == 0) iccChunkCount = count;
            if (count != iccChunkCount || sequence == 0 || sequence > count || iccChunks.count(sequence) != 0) {
                iccConsistent = false;
            } else {
                iccChunks[sequence].assign(payload + kIccTagBytes + 2, payload + payloadBytes);
            }
        }
        position += 2 + length;
    }

    if (iccConsistent && iccChunkCount != 0 && iccChunks.size() == iccChunkCount) {
        for (const auto& chunk : iccChunks) {
            metadata.iccProfile.insert(metadata.iccProfile.end(), chunk.second.begin(), chunk.second.end());
        }
    }
    return metadata;
}

std::uint8_t* WriteJpegWithMetadata(const std::uint8_t* jpeg, std::size_t size, const JpegMetadata& metadata,
                                    std::size_t* outputSize) {
    if (size < 2 || jpeg[0] != kMarkerPrefix || jpeg[1] != kStartOfImage) return nullptr;
    // Keep SOI and a JFIF segment right after it at the front.
    std::size_t head = 2;
    if (size >= 6 && jpeg[2] == kMarkerPrefix && jpeg[3] == kApp0) {
        const std::size_t length = static_cast<std::size_t>(jpeg[4]) << 8 | jpeg[5];
        if (length >= 2 && length <= size - 4) head = 4 + length;
    }

    std::vector<std::uint8_t> segments;
    try {
        if (!metadata.exif.empty() && metadata.exif.size() <= kMaxPayload - kExifTagBytes) {
            AppendSegment(segments, kApp1, reinterpret_cast<const std::uint8_t*>(kExifTag), kExifTagBytes,
                          metadata.exif.data(), metadata.exif.size());
        }
        const std::size_t profileBytes = metadata.iccProfile.size();
        const std::size_t chunks = (profileBytes + kMaxIccChunkBytes - 1) / kMaxIccChunkBytes;
        if (chunks > 0 && chunks <= kMaxIccChunks) {
            for (std::size_t i = 0; i < chunks; ++i) {
                std::uint8_t tag[kIccTagBytes + 2];
                std::memcpy(tag, kIccTag, kIccTagBytes);
                tag[kIccTagBytes] = static_cast<std::uint8_t>(i + 1);
                tag[kIccTagBytes + 1] = static_cast<std::uint8_t>(chunks);
                const std::size_t offset = i * kMaxIccChunkBytes;
                const std::size_t bytes =
                    profileBytes - offset < kMaxIccChunkBytes ? profileBytes - offset : kMaxIccChunkBytes;
                AppendSegment(segments, kApp2, tag, sizeof tag, metadata.iccProfile.data() + offset, bytes);
            }
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }

    const std::size_t total = size + segments.size();
    auto* output = static_cast<std::uint8_t*>(std::malloc(total));
    if (output == nullptr) return nullptr;
    std::memcpy(output, jpeg, head);
    if (!segments.empty()) std::memcpy(output + head, segments.data(), segments.size());
    std::memcpy(output + head + segments.size(), jpeg + head, size - head);
    std::uint8_t units = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    if (head >= kJfifBytes && std::memcmp(output + 6, "JFIF", 5) == 0 &&
        JfifDensity(metadata.resolution, &units, &x, &y)) {
        output[kJfifUnitsAt] = units;
        output[kJfifUnitsAt + 1] = static_cast<std::uint8_t>(x >> 8);
        output[kJfifUnitsAt + 2] = static_cast<std::uint8_t>(x & 0xFF);
        output[kJfifUnitsAt + 3] = static_cast<std::uint8_t>(y >> 8);
        output[kJfifUnitsAt + 4] = static_cast<std::uint8_t>(y & 0xFF);
    }
    *outputSize = total;
    return output;
}

}  // namespace zuzuviz::codecs
