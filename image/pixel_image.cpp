#include "image/pixel_image.h"

#include <cstddef>

namespace zuzuviz {

PixelImage::~PixelImage() = default;

void PixelImage::EndAccess() {}

int PixelImage::BeginAccess() { return 1; }

void PixelImage::GetChannelOffsets(std::int16_t*, std::int16_t*, std::int16_t*, std::int16_t*) {}

std::int16_t PixelImage::GetBytesPerPixel() { return 0; }

std::uint8_t* PixelImage::GetBits() { return nullptr; }

std::uint32_t PixelImage::GetRowStride() { return 0; }

std::int32_t PixelImage::GetHeight() { return 0; }

std::int32_t PixelImage::GetWidth() { return 0; }

std::uint8_t* PixelImage::GetRow(std::int32_t row) {
    std::uint8_t* bits = GetBits();
    if (bits == nullptr) return nullptr;
    std::uint32_t stride = GetRowStride();
    if (stride != 0 && row >= 0 && row < GetHeight()) {
        return bits + static_cast<std::size_t>(row) * stride;
    }
    return bits;
}

}  // namespace zuzuviz
