#include "codecs/exif_box.h"

#include <algorithm>

#include "codecs/icc_profile.h"

namespace zuzuviz::codecs {

std::vector<std::uint8_t> ExifFromBox(const std::uint8_t* box, std::size_t size) {
    if (box == nullptr || size < 4) return {};
    const std::uint32_t offset = static_cast<std::uint32_t>(box[0]) << 24 | static_cast<std::uint32_t>(box[1]) << 16 |
                                 static_cast<std::uint32_t>(box[2]) << 8 | box[3];
    if (offset > size - 4) return {};
    std::vector<std::uint8_t> exif(box + 4 + offset, box + size);
    if (!IsTiffHeaded(exif)) return {};
    return exif;
}

std::vector<std::uint8_t> ExifBox(const std::vector<std::uint8_t>& exif) {
    std::vector<std::uint8_t> box(4 + exif.size(), 0);
    std::copy(exif.begin(), exif.end(), box.begin() + 4);
    return box;
}

}  // namespace zuzuviz::codecs
