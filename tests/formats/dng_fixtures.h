// Small DNG files written tag by tag, as a camera's converter lays them
// out: a Bayer mosaic of 16-bit samples, the colour matrix and white
// balance a raw developer needs, the shot's EXIF data, and optionally an
// 8-bit preview in the first directory with the mosaic in a sub-directory.
#ifndef ZUZUVIZ_TESTS_FORMATS_DNG_FIXTURES_H
#define ZUZUVIZ_TESTS_FORMATS_DNG_FIXTURES_H

#include <cstdint>
#include <functional>
#include <vector>

namespace zuzuviz::testing {

struct DngSpec {
    std::uint32_t width = 64;
    std::uint32_t height = 40;
    std::uint16_t orientation = 1;
    std::uint32_t previewWidth = 0;  // 0: no preview, the mosaic in the first directory
    std::uint32_t previewHeight = 0;
    // The sensor's value at (x, y) under an RGGB mosaic, 0..4095 above a
    // black level of 64.
    std::function<std::uint16_t(std::uint32_t x, std::uint32_t y)> sensor = [](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint16_t>(64 + (x * 50 + y * 30) % 3900);
    };
};

std::vector<std::uint8_t> DngBytes(const DngSpec& spec);

}  // namespace zuzuviz::testing

#endif
