#include "tests/cli/picture_fixtures.h"

#include <gtest/gtest.h>
#include <spng.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "codecs/png_codec.h"

namespace zuzuviz::testing {

void FillPicture(codecs::Picture& picture, std::int32_t width, std::int32_t height,
                 const std::function<Rgb(int x, int y)>& pixel) {
    ASSERT_TRUE(picture.Allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 3, 8).ok());
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.Row(static_cast<std::uint32_t>(y));
        for (int x = 0; x < width; ++x) {
            const Rgb colour = pixel(x, y);
            row[3 * x] = colour.red;
            row[3 * x + 1] = colour.green;
            row[3 * x + 2] = colour.blue;
        }
    }
}

void FillSamples(codecs::Picture& picture, std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bits,
                 const std::function<std::uint32_t(std::uint32_t x, std::uint32_t y, unsigned c)>& sample) {
    ASSERT_TRUE(picture.Allocate(width, height, channels, bits).ok());
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (unsigned c = 0; c < channels; ++c) {
                const std::size_t i = std::size_t{x} * channels + c;
                const std::uint32_t value = sample(x, y, c);
                if (bits == 16) {
                    picture.Row16(y)[i] = static_cast<std::uint16_t>(value);
                } else {
                    picture.Row(y)[i] = static_cast<std::uint8_t>(value);
                }
            }
        }
    }
}

std::uint32_t SampleAt(const codecs::Picture& picture, std::uint32_t x, std::uint32_t y, unsigned c) {
    const std::size_t i = std::size_t{x} * picture.Channels() + c;
    return picture.BitsPerSample() == 16 ? picture.Row16(y)[i] : picture.Row(y)[i];
}

Rgb PictureAt(const codecs::Picture& picture, int x, int y) {
    const auto column = static_cast<std::uint32_t>(x);
    const auto row = static_cast<std::uint32_t>(y);
    const unsigned green = picture.ColourChannels() == 3 ? 1 : 0;
    const unsigned blue = picture.ColourChannels() == 3 ? 2 : 0;
    return Rgb{static_cast<std::uint8_t>(SampleAt(picture, column, row, 0)),
               static_cast<std::uint8_t>(SampleAt(picture, column, row, green)),
               static_cast<std::uint8_t>(SampleAt(picture, column, row, blue))};
}

std::vector<std::uint8_t> EncodePngBytes(const codecs::Picture& picture, int level) {
    codecs::PngSettings settings;
    settings.compressionLevel = level;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(codecs::EncodePng(picture, settings, bytes, error), codecs::EncodeStatus::Ok) << error;
    return bytes;
}

std::vector<std::uint8_t> EncodeJpegBytes(const codecs::Picture& picture, int quality,
                                          codecs::JpegSubsampling subsampling) {
    codecs::JpegSettings settings;
    settings.quality = quality;
    settings.subsampling = subsampling;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(codecs::EncodeJpeg(picture, settings, bytes, error), codecs::EncodeStatus::Ok) << error;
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

namespace {

// The CRC-32 PNG chunks carry, over the chunk's type and data.
std::uint32_t ChunkCrc(const std::vector<std::uint8_t>& typeAndData) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : typeAndData) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void PutBigEndian32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::vector<std::uint8_t> WithChunkAfterHeader(std::vector<std::uint8_t> png, const char* type,
                                               const std::vector<std::uint8_t>& data) {
    constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;  // signature, IHDR length, type, data, CRC
    std::vector<std::uint8_t> typeAndData(type, type + 4);
    typeAndData.insert(typeAndData.end(), data.begin(), data.end());
    std::vector<std::uint8_t> chunk;
    PutBigEndian32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), typeAndData.begin(), typeAndData.end());
    PutBigEndian32(chunk, ChunkCrc(typeAndData));
    png.insert(png.begin() + kAfterHeader, chunk.begin(), chunk.end());
    return png;
}

std::vector<std::uint8_t> WithHeaderSize(std::vector<std::uint8_t> png, std::uint32_t width, std::uint32_t height) {
    constexpr std::size_t kHeaderType = 12;  // after the signature and IHDR's length
    constexpr std::size_t kHeaderCrc = kHeaderType + 4 + 13;
    std::vector<std::uint8_t> sizes;
    PutBigEndian32(sizes, width);
    PutBigEndian32(sizes, height);
    std::copy(sizes.begin(), sizes.end(), png.begin() + kHeaderType + 4);
    std::vector<std::uint8_t> crc;
    PutBigEndian32(crc, ChunkCrc(std::vector<std::uint8_t>(png.begin() + kHeaderType, png.begin() + kHeaderCrc)));
    std::copy(crc.begin(), crc.end(), png.begin() + kHeaderCrc);
    return png;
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
