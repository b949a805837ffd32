#include "codecs/bmp_file_layout.h"

#include <string>

#include "codecs/bmp_pixel_format.h"

namespace zuzuviz::codecs {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kSmallestOs2HeaderBytes = 16;
constexpr std::uint32_t kV2HeaderBytes = 52;  // the colour masks in the header
constexpr std::uint32_t kV3HeaderBytes = 56;  // and the alpha mask

std::uint16_t Little16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }

std::uint32_t Little32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

DecodeResult Damaged(std::string what) { return DecodeFailure(DecodeStatus::Damaged, std::move(what)); }

// A field of an OS/2 2.x header cut short before it reads as 0.
std::uint32_t Field32(const std::uint8_t* header, std::uint32_t headerBytes, std::uint32_t offset) {
    return offset + 4 <= headerBytes ? Little32(header + offset) : 0;
}

}  // namespace

DecodeResult ReadBmpLayout(const std::uint8_t* data, std::size_t size, BmpLayout* layout) {
    *layout = BmpLayout();
    const bool fileHeader = size >= 2 && data[0] == 'B' && data[1] == 'M';
    const std::size_t headerAt = fileHeader ? kFileHeaderBytes : 0;
    if (size < headerAt + 4) return Damaged("the file ends inside its header");
    const std::uint8_t* header = data + headerAt;
    const std::uint32_t headerBytes = Little32(header);
    if (headerBytes < kCoreHeaderBytes || (headerBytes > kCoreHeaderBytes && headerBytes < kSmallestOs2HeaderBytes)) {
        return Damaged("a bitmap header of " + std::to_string(headerBytes) + " bytes");
    }
    if (headerBytes > size - headerAt) return Damaged("the file ends inside its header");

    const bool core = headerBytes == kCoreHeaderBytes;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint16_t planes = 1;
    std::uint32_t compression = 0;
    std::uint32_t imageBytes = 0;
    std::uint32_t coloursUsed = 0;
    if (core) {
        // OS/2 1.x: unsigned 16-bit sides, always bottom-up, no compression.
        width = Little16(header + 4);
        height = Little16(header + 6);
        planes = Little16(header + 8);
        bitCount = Little16(header + 10);
    } else {
        width = static_cast<std::int32_t>(Little32(header + 4));
        height = static_cast<std::int32_t>(Little32(header + 8));
        planes = Little16(header + 12);
        bitCount = Little16(header + 14);
        compression = Field32(header, headerBytes, 16);
        imageBytes = Field32(header, headerBytes, 20);
        const std::uint32_t xPerMetre = Field32(header, headerBytes, 24);
        const std::uint32_t yPerMetre = Field32(header, headerBytes, 28);
        // Pixels per metre, signed in the header: a negative one says nothing.
        if (xPerMetre > 0 && xPerMetre <= INT32_MAX && yPerMetre > 0 && yPerMetre <= INT32_MAX) {
            layout->resolution = {xPerMetre, yPerMetre};
        }
        coloursUsed = Field32(header, headerBytes, 32);
    }
    if (width < 0) return Damaged("a negative width");
    if (height == INT32_MIN) return Damaged("a height of -2^31");
    layout->width = static_cast<std::uint32_t>(width);
    layout->topDown = height < 0;
    layout->rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    layout->bitCount = bitCount;
    const std::string planesFault = BmpPlanesFault(planes);
    if (!planesFault.empty()) layout->headerFaults.push_back(planesFault);

    DecodeResult result = ClassifyBmpPixels(compression, bitCount, headerBytes, layout);
    if (!result.ok()) return result;
    if (layout->width == 0 || layout->rows == 0) {
        return DecodeFailure(DecodeStatus::NoPixels,
                             std::to_string(layout->width) + " x " + std::to_string(layout->rows));
    }

    // Colour masks: in the header from 52 bytes on, else right after a
    // 40-byte one (three, or four with an alpha mask).
    std::size_t tableAt = headerAt + headerBytes;
    if (layout->encoding == BmpEncoding::BitFields && compression != 0) {
        const unsigned maskCount = compression == kBmpAlphaBitFields ? 4 : 3;
        if (headerBytes >= kV2HeaderBytes) {
            for (unsigned i = 0; i < 3; ++i) layout->masks[i] = Little32(header + 40 + 4 * i);
            layout->masks[3] = headerBytes >= kV3HeaderBytes ? Little32(header + 52) : 0;
        } else {
            if (size - tableAt < 4u * maskCount) return Damaged("the file ends inside its colour masks");
            for (unsigned i = 0; i < maskCount; ++i) layout->masks[i] = Little32(data + tableAt + 4 * i);
            tableAt += 4u * maskCount;
        }
        result = CheckBmpMasks(layout);
        if (!result.ok()) return result;
    }

    // The colour table: as many entries as biClrUsed says (all 2^bitCount
    // when 0), no more than an index can reach, and no more than lie
    // before the bits where the file header says where they start.
    const std::size_t entryBytes = core ? 3 : 4;
    const bool indexed = layout->encoding == BmpEncoding::Indexed || layout->encoding == BmpEncoding::Rle8 ||
                         layout->encoding == BmpEncoding::Rle4;
    std::uint64_t entries = coloursUsed;
    if (indexed) {
        const std::uint32_t reachable = 1u << bitCount;
        if (entries == 0 || entries > reachable) entries = reachable;
    }
    const std::uint32_t bitsOffset = fileHeader ? Little32(data + 10) : 0;
    const bool offsetKnown = bitsOffset >= tableAt;
    if (offsetKnown) {
        const std::uint64_t room = (bitsOffset - tableAt) / entryBytes;
        if (room < entries) {
            // A table that would run into the bits says more than the file.
            if (indexed && coloursUsed > room) {
                layout->headerFaults.push_back("a colour table of " + std::to_string(coloursUsed) +
                                               " entries where the file has room for " + std::to_string(room));
            }
            entries = room;
        }
    }
    if (entries * entryBytes > size - tableAt) return Damaged("the file ends inside its colour table");
    if (indexed) {
        if (entries == 0) return Damaged("no colour table");
        layout->palette.resize(static_cast<std::size_t>(entries));
        const std::uint8_t* entry = data + tableAt;
        for (PaletteEntry& colour : layout->palette) {
            colour.blue = entry[0];
            colour.green = entry[1];
            colour.red = entry[2];
            entry += entryBytes;
        }
    }

    // The bits: where the file header puts them, else after the table.  An
    // offset that points into the headers is taken as no offset at all.
    const std::size_t bitsAt = offsetKnown ? bitsOffset : tableAt + static_cast<std::size_t>(entries * entryBytes);
    if (bitsAt > size) return Damaged("the file ends before its pixels");
    layout->bits = data + bitsAt;
    layout->bitsBytes = size - bitsAt;
    if (layout->encoding == BmpEncoding::Jpeg || layout->encoding == BmpEncoding::Png) {
        if (imageBytes != 0 && imageBytes < layout->bitsBytes) layout->bitsBytes = imageBytes;
    }
    return SizeBmpRows(layout);
}

}  // namespace zuzuviz::codecs
