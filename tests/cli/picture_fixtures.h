// Pictures and encoded files for the codec and tool suites.
#ifndef ZUZUVIZ_TESTS_CLI_PICTURE_FIXTURES_H
#define ZUZUVIZ_TESTS_CLI_PICTURE_FIXTURES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codecs/jpeg_codec.h"
#include "codecs/picture.h"
#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {

// An 8-bit RGB picture whose pixel x of row y (0 at the top) is pixel(x, y).
void FillPicture(codecs::Picture& picture, std::int32_t width, std::int32_t height,
                 const std::function<Rgb(int x, int y)>& pixel);

// A picture of any format whose sample c of pixel (x, y) is sample(x, y, c).
void FillSamples(codecs::Picture& picture, std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bits,
                 const std::function<std::uint32_t(std::uint32_t x, std::uint32_t y, unsigned c)>& sample);

// Sample c of pixel (x, y), whatever the depth.
std::uint32_t SampleAt(const codecs::Picture& picture, std::uint32_t x, std::uint32_t y, unsigned c);

// The red, green and blue of pixel (x, y) of an 8-bit picture (grey read
// three times).
Rgb PictureAt(const codecs::Picture& picture, int x, int y);

// The encoded bytes of the picture; fails the test on an encoder error.
std::vector<std::uint8_t> EncodePngBytes(const codecs::Picture& picture, int level = -1);
std::vector<std::uint8_t> EncodeJpegBytes(const codecs::Picture& picture, int quality = 0,
                                          codecs::JpegSubsampling subsampling = codecs::JpegSubsampling::Default);

// A PNG file written by libspng from raw rows in the PNG's own format
// (16-bit samples big-endian).
std::vector<std::uint8_t> RawPng(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                                 std::uint8_t colourType, const std::vector<std::uint8_t>& rows,
                                 const std::vector<std::uint8_t>& palette = {});

// The PNG file with one more chunk right after its IHDR chunk.
std::vector<std::uint8_t> WithChunkAfterHeader(std::vector<std::uint8_t> png, const char* type,
                                               const std::vector<std::uint8_t>& data);

// The PNG file with the width and height of its IHDR chunk changed, its
// checksum made to match.
std::vector<std::uint8_t> WithHeaderSize(std::vector<std::uint8_t> png, std::uint32_t width, std::uint32_t height);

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
