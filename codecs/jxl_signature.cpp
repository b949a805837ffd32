// The JPEG XL signatures, read here without libjxl so that such a file is
// named by the tool itself.
#include <cstring>

#include "codecs/jxl_codec.h"

namespace zuzuviz::codecs {
namespace {

// A bare codestream starts with its marker; a container with the box
// "JXL " of its own signature.
constexpr std::uint8_t kCodestream[] = {0xFF, 0x0A};
constexpr std::uint8_t kContainer[] = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};

}  // namespace

bool LooksLikeJxl(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr) return false;
    if (size >= sizeof kCodestream && std::memcmp(data, kCodestream, sizeof kCodestream) == 0) return true;
    return size >= sizeof kContainer && std::memcmp(data, kContainer, sizeof kContainer) == 0;
}

}  // namespace zuzuviz::codecs
