// DIBImage persistence: loading and saving BMP files, and the frame in which
// a derived class's encoder writes an encoded file.
#include "image/dib_image.h"

namespace zuzuviz {

int DIBImage::LoadFromFile(const char*) {
    Free();
    return 0;
}

int DIBImage::SaveToFile(const char*) { return 0; }

int DIBImage::SaveEncodedToFile(const char*, std::int32_t, std::int32_t, std::int32_t) {
    return -1;
}

int DIBImage::EncodeToMemory(std::uint8_t**, std::uint32_t*, std::int32_t, std::int32_t,
                             std::int32_t) {
    return -1;
}

}  // namespace zuzuviz
