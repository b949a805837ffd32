// A PixelImage over plain memory with any pixel layout, which records how
// the tone code calls it.
#ifndef ZUZUVIZ_TESTS_SUPPORT_MEMORY_IMAGE_H
#define ZUZUVIZ_TESTS_SUPPORT_MEMORY_IMAGE_H

#include <cstdint>
#include <set>
#include <vector>

#include "image/pixel_image.h"

namespace zuzuviz::testing {

class MemoryImage : public PixelImage {
  public:
    MemoryImage(std::int32_t width, std::int32_t height, std::int16_t bytesPerPixel = 3, std::int16_t red = 2,
                std::int16_t green = 1, std::int16_t blue = 0)
        : width_(width),
          height_(height),
          step_(bytesPerPixel),
          red_(red),
          green_(green),
          blue_(blue),
          bytes(static_cast<std::size_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) *
                (bytesPerPixel > 0 ? bytesPerPixel : 0)) {}

    int BeginAccess() override {
        ++beginCalls;
        return beginAnswer;
    }
    void EndAccess() override { ++endCalls; }
    void GetChannelOffsets(std::int16_t* red, std::int16_t* green, std::int16_t* blue, std::int16_t* fourth) override {
        *red = red_;
        *green = green_;
        *blue = blue_;
        *fourth = 3;
    }
    std::int16_t GetBytesPerPixel() override { return step_; }
    std::int32_t GetWidth() override { return width_; }
    std::int32_t GetHeight() override { return height_; }
    std::uint8_t* GetRow(std::int32_t row) override {
        if (row < 0 || row >= height_ || nullRows.count(row) != 0) return nullptr;
        return bytes.data() + static_cast<std::size_t>(row) * width_ * step_;
    }

    std::uint8_t* Pixel(int x, int y) { return bytes.data() + (static_cast<std::size_t>(y) * width_ + x) * step_; }
    void SetRgb(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::uint8_t* p = Pixel(x, y);
        p[red_] = r;
        p[green_] = g;
        p[blue_] = b;
    }

    int beginAnswer = 1;
    int beginCalls = 0;
    int endCalls = 0;
    std::set<std::int32_t> nullRows;

  private:
    std::int32_t width_;
    std::int32_t height_;
    std::int16_t step_, red_, green_, blue_;

  public:
    std::vector<std::uint8_t> bytes;
};

}  // namespace zuzuviz::testing

#endif
