#include "cli/picture_pixels.h"

#include <string>

namespace zuzuviz::cli {
namespace {

// The Combined column counts three entries a pixel in 32-bit counters.
constexpr std::uint64_t kMostCountedPixels = INT32_MAX / 3;

bool CurvesAreEqual(const std::uint8_t table[256][3]) {
    for (int value = 0; value < 256; ++value) {
        if (table[value][0] != table[value][1] || table[value][1] != table[value][2]) return false;
    }
    return true;
}

}  // namespace

int PicturePixelImage::BeginAccess() {
    return picture_.BitsPerSample() == 8 && !picture_.Empty() && picture_.Stride() <= UINT32_MAX
               ? 1
               : 0;
}

void PicturePixelImage::GetChannelOffsets(std::int16_t* red, std::int16_t* green,
                                          std::int16_t* blue, std::int16_t* fourth) {
    const bool colour = picture_.ColourChannels() == 3;
    *red = 0;
    *green = colour ? 1 : 0;
    *blue = colour ? 2 : 0;
    *fourth = picture_.HasAlpha() ? static_cast<std::int16_t>(picture_.ColourChannels()) : -1;
}

std::int16_t PicturePixelImage::GetBytesPerPixel() {
    return static_cast<std::int16_t>(picture_.BytesPerPixel());
}

std::uint8_t* PicturePixelImage::GetBits() { return picture_.Empty() ? nullptr : picture_.Data(); }

std::uint32_t PicturePixelImage::GetRowStride() {
    return static_cast<std::uint32_t>(picture_.Stride());
}

std::int32_t PicturePixelImage::GetHeight() { return static_cast<std::int32_t>(picture_.Height()); }

std::int32_t PicturePixelImage::GetWidth() { return static_cast<std::int32_t>(picture_.Width()); }

std::uint8_t* PicturePixelImage::GetRow(std::int32_t row) {
    if (row < 0 || static_cast<std::uint32_t>(row) >= picture_.Height()) return nullptr;
    return picture_.Row(static_cast<std::uint32_t>(row));
}

int PictureToneLevels::ApplyCurves(PixelImage& image) {
    if (!grey_) return ToneLevels::ApplyCurves(image);
    if (!curvesValid || !CurvesAreEqual(curveTable) || !image.BeginAccess()) return 0;
    const std::int32_t width = image.GetWidth();
    const std::int32_t height = image.GetHeight();
    const std::int16_t step = image.GetBytesPerPixel();
    if (width <= 0 || height <= 0 || step <= 0) {
        image.EndAccess();
        return 0;
    }
    std::uint8_t curve[256];
    for (int value = 0; value < 256; ++value) curve[value] = curveTable[value][0];
    for (std::int32_t row = 0; row < height; ++row) {
        std::uint8_t* sample = image.GetRow(row);
        if (sample == nullptr) continue;
        for (std::int32_t x = 0; x < width; ++x, sample += step) *sample = curve[*sample];
    }
    image.EndAccess();
    return 1;
}

std::optional<ToolError> RefuseForTones(const codecs::Picture& picture) {
    if (picture.BitsPerSample() == 16) return MakeError(Message::SixteenBit);
    const std::uint64_t pixels = std::uint64_t{picture.Width()} * picture.Height();
    if (pixels > kMostCountedPixels) {
        return MakeError(Message::TooLarge, {std::to_string(picture.Width()) + " x " +
                                             std::to_string(picture.Height()) +
                                             " pixels, more than the histogram can count"});
    }
    return std::nullopt;
}

}  // namespace zuzuviz::cli
