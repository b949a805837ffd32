// The floor of a JPEG batch: a plain program that does only what the work
// needs, to hold `zuzuviz enhance` against.  Each of THREADS threads takes
// the next file, reads it, decodes it with TurboJPEG, counts it and
// stretches it with plain loops through the combined curve of the level
// (the exports' own arithmetic, so the bytes are the tool's), encodes it
// with TurboJPEG at the quality and with the subsampling of the input, and
// writes it to OUT_DIR under its own name.  With --copy it decodes and
// encodes only.
//
//   jpeg_floor [--copy] THREADS LEVEL QUALITY OUT_DIR FILE...
#include <turbojpeg.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "exports/enhancement_driver.h"
#include "tone/tone_levels.h"

namespace {

bool ReadFile(const char* path, std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    bytes.resize(size > 0 ? std::size_t(size) : 0);
    const bool ok = size > 0 && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return ok;
}

bool WriteFile(const std::string& path, const unsigned char* bytes, unsigned long size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

// Counts the RGB pixels, builds the level's combined curve and maps them.
void Stretch(unsigned char* pixels, std::size_t count, std::uint16_t level) {
    zuzuviz::ToneLevels levels;
    std::uint32_t lanes[2][3][256] = {};
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const unsigned char* p = pixels + 3 * i;
        ++lanes[0][0][p[0]];
        ++lanes[0][1][p[1]];
        ++lanes[0][2][p[2]];
        ++lanes[1][0][p[3]];
        ++lanes[1][1][p[4]];
        ++lanes[1][2][p[5]];
    }
    for (; i < count; ++i) {
        for (int c = 0; c < 3; ++c) ++lanes[0][c][pixels[3 * i + c]];
    }
    for (int v = 0; v < 256; ++v) {
        std::uint32_t combined = 0;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t sum = lanes[0][c][v] + lanes[1][c][v];
            levels.counts[v][c] = static_cast<std::int32_t>(sum);
            combined += sum;
        }
        levels.counts[v][3] = static_cast<std::int32_t>(combined);
    }
    levels.pixelTotal = static_cast<std::uint32_t>(count);
    levels.StretchCombined(zuzuviz::ClipCount(levels.pixelTotal, level), 50.0);
    std::uint8_t curve[256];
    for (int v = 0; v < 256; ++v) curve[v] = levels.curveTable[v][0];
    for (std::size_t s = 0; s < 3 * count; ++s) pixels[s] = curve[pixels[s]];
}

struct Work {
    bool copy = false;
    std::uint16_t level = 5;
    int quality = 90;
    std::string outDir;
    std::vector<const char*> files;
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
};

bool OneFile(const char* path, Work& work, tjhandle decoder, tjhandle encoder, std::vector<unsigned char>& jpeg,
             std::vector<unsigned char>& pixels, std::vector<unsigned char>& out) {
    if (!ReadFile(path, jpeg)) return false;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace) != 0) {
        return false;
    }
    pixels.resize(std::size_t(width) * height * 3);
    if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels.data(), width, 0, height, TJPF_RGB, 0) != 0) {
        return false;
    }
    if (!work.copy) Stretch(pixels.data(), std::size_t(width) * height, work.level);
    out.resize(tjBufSize(width, height, subsampling));
    unsigned char* compressed = out.data();
    unsigned long size = out.size();
    if (tjCompress2(encoder, pixels.data(), width, 0, height, TJPF_RGB, &compressed, &size, subsampling, work.quality,
                    TJFLAG_NOREALLOC) != 0) {
        return false;
    }
    const char* slash = std::strrchr(path, '/');
    return WriteFile(work.outDir + "/" + (slash ? slash + 1 : path), compressed, size);
}

void Worker(Work& work) {
    tjhandle decoder = tjInitDecompress();
    tjhandle encoder = tjInitCompress();
    std::vector<unsigned char> jpeg, pixels, out;
    for (std::size_t i = work.next.fetch_add(1); i < work.files.size(); i = work.next.fetch_add(1)) {
        if (!OneFile(work.files[i], work, decoder, encoder, jpeg, pixels, out)) {
            std::fprintf(stderr, "jpeg_floor: %s: failed\n", work.files[i]);
            work.failures.fetch_add(1);
        }
    }
    tjDestroy(encoder);
    tjDestroy(decoder);
}

}  // namespace

int main(int argc, char** argv) {
    Work work;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--copy") == 0) {
        work.copy = true;
        first = 2;
    }
    if (argc - first < 5) {
        std::fprintf(stderr, "usage: jpeg_floor [--copy] THREADS LEVEL QUALITY OUT_DIR FILE...\n");
        return 2;
    }
    const int threads = std::atoi(argv[first]);
    work.level = static_cast<std::uint16_t>(std::atoi(argv[first + 1]));
    work.quality = std::atoi(argv[first + 2]);
    work.outDir = argv[first + 3];
    work.files.assign(argv + first + 4, argv + argc);
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) workers.emplace_back(Worker, std::ref(work));
    Worker(work);
    for (std::thread& worker : workers) worker.join();
    return work.failures.load() == 0 ? 0 : 1;
}
