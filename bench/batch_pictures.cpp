// Writes the batch benchmark's inputs: COUNT photo-like JPEGs of WIDTH x
// HEIGHT into FOLDER (batch-00.jpg, batch-01.jpg...), each a different
// faded landscape: a sky and hills with soft textures and film grain, its
// tones squeezed into the middle of the range with a warm cast, so that a
// stretch has work to do.  Files that exist already are kept.  With
// tiff16 they are uncompressed 16-bit TIFFs instead (batch-00.tif...), the
// same landscapes with grain in the low byte.
//
//   batch_pictures FOLDER COUNT WIDTH HEIGHT QUALITY [jpeg|tiff16]
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "codecs/jpeg_codec.h"
#include "codecs/picture.h"
#include "codecs/tiff_codec.h"

namespace {

namespace fs = std::filesystem;
namespace codecs = zuzuviz::codecs;

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// Smooth noise in 0..1: a lattice of random values `cell` pixels apart,
// interpolated between.
double ValueNoise(double x, double y, double cell, std::uint32_t seed) {
    const double fx = x / cell;
    const double fy = y / cell;
    const auto ix = static_cast<std::uint32_t>(fx);
    const auto iy = static_cast<std::uint32_t>(fy);
    const double tx = fx - ix;
    const double ty = fy - iy;
    const auto corner = [&](std::uint32_t dx, std::uint32_t dy) {
        return (Hash(ix + dx, iy + dy, seed) & 0xFFFF) / 65535.0;
    };
    const double sx = tx * tx * (3 - 2 * tx);
    const double sy = ty * ty * (3 - 2 * ty);
    const double top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
    const double bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

void PaintLandscape(codecs::Picture& picture, std::uint32_t seed) {
    const std::uint32_t width = picture.Width();
    const std::uint32_t height = picture.Height();
    const double scale = width / 4000.0;
    const double sunX = width * (0.2 + 0.6 * (Hash(1, 2, seed) & 0xFF) / 255.0);
    const double sunY = height * 0.22;
    const double sunRadius = height * 0.06;
    const double phase = (Hash(3, 4, seed) & 0xFFF) / 650.0;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.Row(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const double horizon = height * (0.55 + 0.08 * std::sin(x / (700.0 * scale) + phase) +
                                             0.05 * ValueNoise(x, 0, 300 * scale, seed));
            double r, g, b;
            if (y < horizon) {
                const double t = y / horizon;
                r = 90 + 120 * t;
                g = 130 + 90 * t;
                b = 220 - 30 * t;
                const double cloud =
                    0.7 * ValueNoise(x, y, 260 * scale, seed + 1) + 0.3 * ValueNoise(x, y, 45 * scale, seed + 4);
                const double cover = std::clamp((cloud - 0.5) * 3.0, 0.0, 0.8);
                r += (235 - r) * cover;
                g += (235 - g) * cover;
                b += (240 - b) * cover;
                const double dx = x - sunX;
                const double dy = y - sunY;
                if (dx * dx + dy * dy < sunRadius * sunRadius) r = g = b = 255;
            } else {
                const double t = (y - horizon) / (height - horizon);
                const double grass =
                    0.6 * ValueNoise(x, y, 40 * scale, seed + 2) + 0.4 * ValueNoise(x, y, 6 * scale, seed + 5);
                const double field = ValueNoise(x, y, 400 * scale, seed + 3);
                r = 40 + 70 * field + 40 * grass - 30 * t;
                g = 70 + 90 * field + 50 * grass - 40 * t;
                b = 20 + 30 * grass;
            }
            // Film grain, then the fading: tones into 45..205 with a warm cast.
            const double grain = ((Hash(x, y, seed + 9) & 0xFF) - 127.5) / 10.0;
            const double fade[3] = {55 + (r + grain) * 0.62, 48 + (g + grain) * 0.6, 40 + (b + grain) * 0.55};
            for (int c = 0; c < 3; ++c) {
                row[3 * x + c] = static_cast<std::uint8_t>(std::clamp(fade[c], 0.0, 255.0));
            }
        }
    }
}

// The 8-bit landscape widened to 16 bits, row by row in place (from the
// row's end, where the wide samples need twice the room), with grain in
// the low byte.
void Widen(codecs::Picture& picture, std::uint32_t seed) {
    const std::uint32_t samples = picture.Width() * 3;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        const std::uint8_t* narrow = picture.Row(y);
        std::uint16_t* wide = picture.Row16(y);
        for (std::uint32_t i = samples; i-- > 0;) {
            wide[i] = static_cast<std::uint16_t>(narrow[i] * 256 + (Hash(i, y, seed + 11) & 0xFF));
        }
    }
}

bool Encode(codecs::Picture& picture, bool tiff, int quality, std::vector<std::uint8_t>& bytes, std::string& detail) {
    if (tiff) {
        codecs::TiffSettings settings;
        settings.compression = codecs::TiffCompression::None;
        return codecs::EncodeTiff(picture, settings, bytes, detail) == codecs::EncodeStatus::Ok;
    }
    picture.info.jpegSubsampling = -1;
    codecs::JpegSettings settings;
    settings.quality = quality;
    return codecs::EncodeJpeg(picture, settings, bytes, detail) == codecs::EncodeStatus::Ok;
}

}  // namespace

int main(int argc, char** argv) {
    const bool tiff = argc == 7 && std::string(argv[6]) == "tiff16";
    if (argc != 6 && !(argc == 7 && (tiff || std::string(argv[6]) == "jpeg"))) {
        std::fprintf(stderr, "usage: batch_pictures FOLDER COUNT WIDTH HEIGHT QUALITY [jpeg|tiff16]\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const int count = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    const int quality = std::atoi(argv[5]);
    if (count <= 0 || width <= 0 || height <= 0 || width > 65535 || height > 65535 || quality < 1 || quality > 100) {
        std::fprintf(stderr,
                     "batch_pictures: COUNT, WIDTH, HEIGHT and QUALITY must be positive "
                     "(sides up to 65535, quality up to 100)\n");
        return 2;
    }
    std::error_code error;
    fs::create_directories(folder, error);

    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    const auto worker = [&] {
        codecs::Picture picture;
        std::vector<std::uint8_t> jpeg;
        std::string detail;
        for (int i = next++; i < count; i = next++) {
            char name[32];
            std::snprintf(name, sizeof name, tiff ? "batch-%02d.tif" : "batch-%02d.jpg", i);
            const fs::path path = folder / name;
            if (fs::exists(path)) continue;
            if (!picture
                     .Allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 3, tiff ? 16 : 8)
                     .ok()) {
                failed = true;
                return;
            }
            PaintLandscape(picture, static_cast<std::uint32_t>(i + 1));
            if (tiff) Widen(picture, static_cast<std::uint32_t>(i + 1));
            if (!Encode(picture, tiff, quality, jpeg, detail)) {
                std::fprintf(stderr, "batch_pictures: %s: %s\n", name, detail.c_str());
                failed = true;
                return;
            }
            // Written under a temporary name, so that an interrupted run
            // leaves no half file to be taken for a finished one.
            const fs::path partial = folder / (std::string(name) + ".part");
            std::FILE* file = std::fopen(partial.c_str(), "wb");
            const bool written = file != nullptr && std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size();
            if (file == nullptr || std::fclose(file) != 0 || !written) {
                std::fprintf(stderr, "batch_pictures: cannot write %s\n", partial.c_str());
                failed = true;
                return;
            }
            fs::rename(partial, path);
        }
    };
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool) thread.join();
    return failed ? 1 : 0;
}
