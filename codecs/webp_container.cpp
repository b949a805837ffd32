#include "codecs/webp_container.h"

#include <cstring>

namespace zuzuviz::codecs {
namespace {

constexpr std::size_t kRiffHeaderBytes = 12;  // "RIFF", size, "WEBP"
constexpr std::size_t kChunkHeaderBytes = 8;  // FourCC, size
constexpr std::uint32_t kExtendedHeaderBytes = 10;
// The extended header's flags.
constexpr std::uint8_t kProfileFlag = 0x20;
constexpr std::uint8_t kExifFlag = 0x08;
constexpr std::uint8_t kXmpFlag = 0x04;

std::uint32_t Little32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool Is(const std::uint8_t* fourcc, const char* name) { return std::memcmp(fourcc, name, 4) == 0; }

bool IsImage(const std::uint8_t* fourcc) {
    return Is(fourcc, "VP8 ") || Is(fourcc, "VP8L") || Is(fourcc, "ALPH") || Is(fourcc, "ANIM") || Is(fourcc, "ANMF");
}

std::string Name(const std::uint8_t* fourcc) {
    std::string name(reinterpret_cast<const char*>(fourcc), 4);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// What the extended header announces, against what the chunks hold.
void CheckAnnounced(bool announced, bool held, const char* chunk, std::vector<std::string>& faults) {
    if (announced && !held) faults.push_back(std::string("its header announces an ") + chunk + " chunk it lacks");
    if (!announced && held) faults.push_back(std::string("an ") + chunk + " chunk its header does not announce");
}

}  // namespace

WebpContainer CheckWebpContainer(const std::uint8_t* data, std::size_t size) {
    WebpContainer container;
    std::vector<std::string>& faults = container.faults;
    const std::uint64_t riffSize = Little32(data + 4);
    if (riffSize % 2 != 0) faults.push_back("an odd RIFF size");
    // Bytes after the RIFF data are not the container's; a RIFF size past
    // the file's end is.
    std::uint64_t end = 8 + riffSize;
    if (end > size) {
        faults.push_back("its RIFF header says " + std::to_string(end) + " bytes, the file holds " +
                         std::to_string(size));
        end = size;
    }

    bool extended = false;
    std::uint8_t flags = 0;
    unsigned images = 0;
    bool seenImage = false;
    bool profile = false;
    bool exif = false;
    bool xmp = false;
    bool first = true;
    for (std::uint64_t at = kRiffHeaderBytes; at < end;) {
        if (end - at < kChunkHeaderBytes) {
            faults.push_back("the RIFF data ends inside a chunk header");
            break;
        }
        const std::uint8_t* fourcc = data + at;
        const std::uint64_t length = Little32(data + at + 4);
        const std::uint64_t padded = length + length % 2;
        if (padded > end - at - kChunkHeaderBytes) {
            faults.push_back("its " + Name(fourcc) + " chunk runs past the end of the RIFF data");
        }
        if (first) {
            extended = Is(fourcc, "VP8X");
            if (extended && length == kExtendedHeaderBytes && at + kChunkHeaderBytes < size) {
                flags = data[at + kChunkHeaderBytes];
            }
            first = false;
        }
        if (Is(fourcc, "VP8 ") || Is(fourcc, "VP8L")) ++images;
        if (IsImage(fourcc)) seenImage = true;
        if (Is(fourcc, "ICCP")) {
            container.holdsProfile = true;
            profile = true;
            if (seenImage) faults.push_back("its ICCP chunk comes after the image data");
        }
        if (Is(fourcc, "EXIF")) container.holdsExif = exif = true;
        if (Is(fourcc, "XMP ")) xmp = true;
        if (padded > end - at - kChunkHeaderBytes) break;
        at += kChunkHeaderBytes + padded;
    }
    if (images > 1) faults.push_back("more than one image chunk");
    if (extended) {
        CheckAnnounced((flags & kProfileFlag) != 0, profile, "ICCP", faults);
        CheckAnnounced((flags & kExifFlag) != 0, exif, "EXIF", faults);
        CheckAnnounced((flags & kXmpFlag) != 0, xmp, "XMP", faults);
    }
    return container;
}

}  // namespace zuzuviz::codecs
