// The decoders of HEIF, AVIF, JPEG XL and camera raw as make bench-codecs
// times them against libheif's, libjxl's and LibRaw's own tools:
//
//   codec_bench write FOLDER   writes the files (a photo-like 6 MPix picture
//                              as HEIC, AVIF and lossy JPEG XL, at 16 bits as
//                              lossless JPEG XL, and a 6 MPix Bayer DNG)
//   codec_bench decode FILE    decodes it as the tool reads it, and no more
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codecs/heif_codec.h"
#include "codecs/jxl_codec.h"
#include "codecs/raw_codec.h"
#include "tests/formats/dng_fixtures.h"

namespace {

using zuzuviz::codecs::Picture;

constexpr std::uint32_t kWidth = 3000;
constexpr std::uint32_t kHeight = 2000;

// Smooth light and shade with some grain, as a photograph has.
void PhotoLike(Picture& picture, unsigned bits) {
    picture.Allocate(kWidth, kHeight, 3, bits);
    const double max = bits == 16 ? 65535.0 : 255.0;
    std::uint32_t noise = 12345;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            for (unsigned c = 0; c < 3; ++c) {
                noise = noise * 1103515245u + 12345u;
                const double light = 0.5 + 0.35 * std::sin(x * 0.004 + c) * std::cos(y * 0.003 - c);
                const double value = std::fmin(1.0, std::fmax(0.0, light + ((noise >> 16) % 64) / 2000.0)) * max;
                const std::size_t i = std::size_t{x} * 3 + c;
                if (bits == 16) {
                    picture.Row16(y)[i] = static_cast<std::uint16_t>(value);
                } else {
                    picture.Row(y)[i] = static_cast<std::uint8_t>(value);
                }
            }
        }
    }
}

bool Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int Write(const std::string& folder) {
    Picture photo, deep;
    PhotoLike(photo, 8);
    PhotoLike(deep, 16);
    std::vector<std::uint8_t> bytes;
    std::string error;
    for (auto container : {zuzuviz::codecs::FileFormat::Heif, zuzuviz::codecs::FileFormat::Avif}) {
        zuzuviz::codecs::HeifSettings settings;
        settings.container = container;
        if (zuzuviz::codecs::EncodeHeif(photo, settings, bytes, error) != zuzuviz::codecs::EncodeStatus::Ok) {
            std::fprintf(stderr, "codec_bench: %s\n", error.c_str());
            return 1;
        }
        Save(folder + (container == zuzuviz::codecs::FileFormat::Heif ? "/photo.heic" : "/photo.avif"), bytes);
    }
    zuzuviz::codecs::JxlSettings lossy;
    lossy.kind = zuzuviz::codecs::JxlKind::Lossy;
    zuzuviz::codecs::JxlSettings lossless;
    lossless.kind = zuzuviz::codecs::JxlKind::Lossless;
    if (zuzuviz::codecs::EncodeJxl(photo, lossy, bytes, error) != zuzuviz::codecs::EncodeStatus::Ok ||
        !Save(folder + "/photo.jxl", bytes) ||
        zuzuviz::codecs::EncodeJxl(deep, lossless, bytes, error) != zuzuviz::codecs::EncodeStatus::Ok ||
        !Save(folder + "/photo16.jxl", bytes)) {
        std::fprintf(stderr, "codec_bench: %s\n", error.c_str());
        return 1;
    }
    zuzuviz::testing::DngSpec dng;
    dng.width = kWidth;
    dng.height = kHeight;
    dng.sensor = [](std::uint32_t x, std::uint32_t y) {
        const double light = 0.5 + 0.4 * std::sin(x * 0.004) * std::cos(y * 0.003 + (x + y) % 2);
        return static_cast<std::uint16_t>(64 + light * 3900);
    };
    return Save(folder + "/shot.dng", zuzuviz::testing::DngBytes(dng)) ? 0 : 1;
}

int Decode(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Picture picture;
    zuzuviz::codecs::DecodeOptions options;
    zuzuviz::codecs::DecodeResult result;
    if (zuzuviz::codecs::HeifFormatOf(bytes.data(), bytes.size())) {
        result = zuzuviz::codecs::DecodeHeif(bytes.data(), bytes.size(), options, picture);
    } else if (zuzuviz::codecs::LooksLikeJxl(bytes.data(), bytes.size())) {
        result = zuzuviz::codecs::DecodeJxl(bytes.data(), bytes.size(), options, picture);
    } else {
        result = zuzuviz::codecs::DecodeRaw(bytes.data(), bytes.size(), options, picture);
    }
    if (!result.ok()) {
        std::fprintf(stderr, "codec_bench: %s: %s\n", path.c_str(), result.detail.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "write") == 0) return Write(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "decode") == 0) return Decode(argv[2]);
    std::fprintf(stderr, "usage: codec_bench write FOLDER | decode FILE\n");
    return 2;
}
