// Pictures and encoded files for the codec and tool suites.
#ifndef ZUZUVIZ_TESTS_CLI_PICTURE_FIXTURES_H
#define ZUZUVIZ_TESTS_CLI_PICTURE_FIXTURES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codecs/picture.h"
#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {

// A 24-bit picture whose pixel x of stored row y (bottom row 0) is pixel(x, y).
void FillPicture(codecs::Picture& picture, std::int32_t width, std::int32_t height,
                 const std::function<Rgb(int x, int y)>& pixel);

// Pixel x of stored row y.
Rgb PictureAt(codecs::Picture& picture, int x, int y);

// The encoded bytes of the picture through its EncodeToMemory (options as
// given); fails the test on a non-zero code.
std::vector<std::uint8_t> Encode(codecs::Picture& encoder, std::int32_t option1 = 0,
                                 std::int32_t option2 = 0, std::int32_t option3 = 0);

// A PNG file written by libspng from raw rows in the PNG's own format.
std::vector<std::uint8_t> RawPng(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                                 std::uint8_t colourType, const std::vector<std::uint8_t>& rows,
                                 const std::vector<std::uint8_t>& palette = {});

// The IHDR bit depth and colour type of a PNG file.
std::uint8_t PngBitDepth(const std::vector<std::uint8_t>& png);
std::uint8_t PngColourType(const std::vector<std::uint8_t>& png);

// A minimal ICC profile header for the colour space "RGB " or "GRAY".
std::vector<std::uint8_t> IccProfile(const char* colourSpace, std::size_t bytes = 200);
// EXIF data with a little-endian TIFF header.
std::vector<std::uint8_t> ExifData();

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFile(const std::string& path);

}  // namespace zuzuviz::testing

#endif
