#include "codecs/picture.h"

#include <cstring>
#include <string>
#include <utility>

#include "dib/dib_layout.h"

namespace zuzuviz::codecs {
namespace {

// The largest block the platform hands out, as in a 32-bit process.
constexpr std::uint32_t kMaxBlockBytes = 0x7FFFFFFFu;

}  // namespace

DecodeResult AllocatePixels(DIBImage& image, std::uint32_t width, std::uint32_t height) {
    image.Free();
    std::uint32_t stride = 0;
    std::uint32_t pixelBytes = 0;
    std::uint32_t blockBytes = 0;
    if (width > INT32_MAX || height > INT32_MAX ||
        !CheckedRowStride(24, static_cast<std::int32_t>(width), &stride) ||
        !CheckedMultiply(stride, height, &pixelBytes) ||
        !CheckedAdd(pixelBytes, sizeof(BITMAPINFOHEADER), &blockBytes) ||
        blockBytes > kMaxBlockBytes) {
        return DecodeFailure(DecodeStatus::TooLarge, std::to_string(width) + " x " +
                                                         std::to_string(height) + " pixels");
    }
    image.Create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 24);
    if (!image.IsValid()) return DecodeFailure(DecodeStatus::OutOfMemory);
    return DecodeResult();
}

void TransferPicture(Picture& from, Picture& to) {
    to.Free();
    if (from.IsValid()) {
        // The block keeps the one lock `from` held; `to` counts on it.
        to.AttachPointer(from.GetHeader());
        from.Detach();
    }
    to.extras = std::move(from.extras);
    from.extras = PictureExtras();
}

DecodeResult ClonePicture(Picture& source, Picture& copy) {
    const std::int32_t width = source.GetWidth();
    const std::int32_t height = source.GetHeight();
    if (source.GetBitCount() != 24 || width < 0 || height < 0) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, "not a 24-bit picture");
    }
    DecodeResult result =
        AllocatePixels(copy, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (!result.ok()) return result;
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    for (std::int32_t row = 0; row < height; ++row) {
        std::memcpy(copy.GetRow(row), source.GetRow(row), rowBytes);
    }
    copy.extras = source.extras;
    return result;
}

bool IsGreyImage(DIBImage& image) {
    const std::int32_t width = image.GetWidth();
    const std::int32_t height = image.GetHeight();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* pixel = image.GetRow(y);
        if (pixel == nullptr) return false;
        for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
            if (pixel[0] != pixel[1] || pixel[1] != pixel[2]) return false;
        }
    }
    return true;
}

bool PlaneToImage(const std::vector<std::uint8_t>& plane, std::int32_t width,
                  std::int32_t height, DIBImage& image) {
    if (width < 0 || height < 0 ||
        plane.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return false;
    }
    image.Create(width, height, 24);
    if (!image.IsValid()) return false;
    const std::uint8_t* source = plane.data();
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* pixel = image.GetRow(y);
        for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
            pixel[0] = pixel[1] = pixel[2] = *source++;
        }
    }
    return true;
}

bool ImageToPlane(DIBImage& image, std::vector<std::uint8_t>& plane) {
    if (image.GetBitCount() != 24) return false;
    const std::int32_t width = image.GetWidth();
    const std::int32_t height = image.GetHeight();
    if (width < 0 || height < 0) return false;
    plane.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint8_t* target = plane.data();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* pixel = image.GetRow(y);
        if (pixel == nullptr) return false;
        for (std::int32_t x = 0; x < width; ++x, pixel += 3) *target++ = pixel[0];
    }
    return true;
}

}  // namespace zuzuviz::codecs
