#include "codecs/icc_profile.h"

#include <cstring>

namespace zuzuviz::codecs {
namespace {

// The data colour space signature lies at bytes 16..19 of the 128-byte header.
constexpr std::size_t kColourSpaceOffset = 16;
constexpr std::size_t kIccHeaderBytes = 128;

}  // namespace

bool IccProfileFits(const std::vector<std::uint8_t>& profile, bool grey) {
    if (profile.size() < kIccHeaderBytes) return false;
    const char* expected = grey ? "GRAY" : "RGB ";
    return std::memcmp(profile.data() + kColourSpaceOffset, expected, 4) == 0;
}

bool IsTiffHeaded(const std::vector<std::uint8_t>& exif) {
    static const std::uint8_t kLittle[4] = {'I', 'I', 42, 0};
    static const std::uint8_t kBig[4] = {'M', 'M', 0, 42};
    return exif.size() >= 8 && (std::memcmp(exif.data(), kLittle, 4) == 0 || std::memcmp(exif.data(), kBig, 4) == 0);
}

}  // namespace zuzuviz::codecs
