// DIBImage resampled copies and drawing, through the device bridge.
#include "image/dib_image.h"

namespace zuzuviz {

int DIBImage::Resample(std::int32_t, std::int32_t, int) { return 0; }

int DIBImage::CopyFrom(DIBImage*, std::int32_t, std::int32_t, int) {
    Free();
    return 0;
}

int DIBImage::Draw(HDC, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   COLORREF, int, int, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   int) {
    return 0;
}

}  // namespace zuzuviz
