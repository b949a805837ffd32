#include "tests/cli/picture_fixtures.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zuzuviz::testing {

void FillPicture(codecs::Picture& picture, std::int32_t width, std::int32_t height,
                 const std::function<Rgb(int x, int y)>& pixel) {
    ASSERT_TRUE(codecs::AllocatePixels(picture, static_cast<std::uint32_t>(width),
                                       static_cast<std::uint32_t>(height))
                    .ok());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetRow(y);
        for (int x = 0; x < width; ++x) {
            const Rgb colour = pixel(x, y);
            row[3 * x] = colour.blue;
            row[3 * x + 1] = colour.green;
            row[3 * x + 2] = colour.red;
        }
    }
}

Rgb PictureAt(codecs::Picture& picture, int x, int y) {
    const std::uint8_t* pixel = picture.GetRow(y) + 3 * x;
    return Rgb{pixel[2], pixel[1], pixel[0]};
}

std::vector<std::uint8_t> Encode(codecs::Picture& encoder, std::int32_t option1,
                                 std::int32_t option2, std::int32_t option3) {
    std::uint8_t* buffer = nullptr;
    std::uint32_t size = 100000;
    const int result = encoder.EncodeToMemory(&buffer, &size, option1, option2, option3);
    EXPECT_EQ(result, 0);
    std::vector<std::uint8_t> bytes;
    if (buffer != nullptr) {
        if (result == 0) bytes.assign(buffer, buffer + size);
        std::free(buffer);
    }
    return bytes;
}

std::vector<std::uint8_t> RawPng(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                                 std::uint8_t colourType, const std::vector<std::uint8_t>& rows,
                                 const std::vector<std::uint8_t>& palette) {
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = width;
    header.height = height;
    header.bit_depth = bitDepth;
    header.color_type = colourType;
    EXPECT_EQ(spng_set_ihdr(context, &header), 0);
    if (!palette.empty()) {
        spng_plte plte{};
        plte.n_entries = static_cast<std::uint32_t>(palette.size() / 3);
        for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
            plte.entries[i].red = palette[3 * i];
            plte.entries[i].green = palette[3 * i + 1];
            plte.entries[i].blue = palette[3 * i + 2];
        }
        EXPECT_EQ(spng_set_plte(context, &plte), 0);
    }
    EXPECT_EQ(spng_encode_image(context, rows.data(), rows.size(), bitDepth == 16 ? SPNG_FMT_RAW : SPNG_FMT_PNG,
                                SPNG_ENCODE_FINALIZE),
              0);
    std::size_t size = 0;
    int error = 0;
    auto* buffer = static_cast<std::uint8_t*>(spng_get_png_buffer(context, &size, &error));
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    spng_ctx_free(context);
    return bytes;
}

std::uint8_t PngBitDepth(const std::vector<std::uint8_t>& png) { return png.size() > 24 ? png[24] : 0; }
std::uint8_t PngColourType(const std::vector<std::uint8_t>& png) { return png.size() > 25 ? png[25] : 255; }

std::vector<std::uint8_t> IccProfile(const char* colourSpace, std::size_t bytes) {
    std::vector<std::uint8_t> profile(bytes);
    for (std::size_t i = 0; i < bytes; ++i) profile[i] = static_cast<std::uint8_t>(i * 7);
    profile[0] = static_cast<std::uint8_t>(bytes >> 24);
    profile[1] = static_cast<std::uint8_t>(bytes >> 16);
    profile[2] = static_cast<std::uint8_t>(bytes >> 8);
    profile[3] = static_cast<std::uint8_t>(bytes);
    std::memcpy(profile.data() + 12, "mntr", 4);
    std::memcpy(profile.data() + 16, colourSpace, 4);
    std::memcpy(profile.data() + 20, "XYZ ", 4);
    std::memcpy(profile.data() + 36, "acsp", 4);
    return profile;
}

std::vector<std::uint8_t> ExifData() {
    // A TIFF header and an empty first directory.
    return {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace zuzuviz::testing
