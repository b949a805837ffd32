// libvips as a peer of a file batch, through its C API, as a libvips user
// would write it: THREADS threads each take the next file, open it,
// count it with vips_hist_find, map it with vips_maplut through a combined
// linear stretch that clips LEVEL tenths of a per cent at each end (8 or
// 16 bits, as the file is), and save it to OUT_DIR under its own name (a
// JPEG at QUALITY; a TIFF uncompressed, or with --deflate, Deflate).
// libvips runs each picture's pipeline on its own worker threads as well.
//
//   vips_batch [--deflate] THREADS LEVEL QUALITY OUT_DIR FILE...
#include <vips/vips.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Work {
    int level = 5;
    int quality = 90;
    bool deflate = false;  // TIFFs written with Deflate, else as libvips writes them (uncompressed)
    std::string outDir;
    std::vector<const char*> files;
    std::atomic<std::size_t> next{0};
    std::atomic<int> failures{0};
};

// The black and white points of the bands' counts taken together.
void Points(const std::vector<unsigned>& counts, int levels, int bands, std::uint64_t pixels, int level, int& black,
            int& white) {
    const std::uint64_t clip = pixels * bands * std::uint64_t(level) / 1000;
    std::uint64_t sum = 0;
    for (black = 0; black < levels - 1; ++black) {
        for (int b = 0; b < bands; ++b) sum += counts[std::size_t(black) * bands + b];
        if (sum > clip) break;
    }
    sum = 0;
    for (white = levels - 1; white > 0; --white) {
        for (int b = 0; b < bands; ++b) sum += counts[std::size_t(white) * bands + b];
        if (sum > clip) break;
    }
}

// A table of `levels` entries (libvips counts 16-bit samples up to the
// largest there is) onto the whole range of Sample.
template <typename Sample>
VipsImage* Lut(int levels, int bands, int black, int white) {
    std::vector<Sample> table(std::size_t(levels) * bands);
    const double top = sizeof(Sample) == 1 ? 255 : 65535;
    const double scale = white > black ? top / (white - black) : 1.0;
    for (int v = 0; v < levels; ++v) {
        const double out = v <= black ? 0 : v >= white ? top : (v - black) * scale + 0.5;
        for (int b = 0; b < bands; ++b) table[std::size_t(v) * bands + b] = static_cast<Sample>(out);
    }
    return vips_image_new_from_memory_copy(table.data(), table.size() * sizeof(Sample), levels, 1, bands,
                                           sizeof(Sample) == 1 ? VIPS_FORMAT_UCHAR : VIPS_FORMAT_USHORT);
}

bool OneFile(const char* path, const Work& work) {
    VipsImage* in = vips_image_new_from_file(path, "access", VIPS_ACCESS_RANDOM, nullptr);
    if (in == nullptr) return false;
    const bool wide = in->BandFmt == VIPS_FORMAT_USHORT;
    const int bands = in->Bands;
    VipsImage* histogram = nullptr;
    VipsImage* lut = nullptr;
    VipsImage* mapped = nullptr;
    bool ok = vips_hist_find(in, &histogram, nullptr) == 0;
    const int levels = ok ? histogram->Xsize : 0;
    if (ok) {
        std::size_t bytes = 0;
        auto* values = static_cast<unsigned*>(vips_image_write_to_memory(histogram, &bytes));
        ok = values != nullptr && bytes == std::size_t(levels) * bands * sizeof(unsigned);
        if (ok) {
            const std::vector<unsigned> counts(values, values + std::size_t(levels) * bands);
            int black = 0, white = levels - 1;
            Points(counts, levels, bands, std::uint64_t(in->Xsize) * in->Ysize, work.level, black, white);
            lut =
                wide ? Lut<std::uint16_t>(levels, bands, black, white) : Lut<std::uint8_t>(levels, bands, black, white);
        }
        g_free(values);
    }
    ok = ok && lut != nullptr && vips_maplut(in, &mapped, lut, nullptr) == 0;
    if (ok) {
        const char* slash = std::strrchr(path, '/');
        const std::string out = work.outDir + "/" + (slash ? slash + 1 : path);
        const std::size_t length = std::strlen(path);
        const bool jpeg = length > 4 && std::strcmp(path + length - 4, ".jpg") == 0;
        if (jpeg) {
            ok = vips_image_write_to_file(mapped, out.c_str(), "Q", work.quality, nullptr) == 0;
        } else if (work.deflate) {
            ok = vips_image_write_to_file(mapped, out.c_str(), "compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE,
                                          nullptr) == 0;
        } else {
            ok = vips_image_write_to_file(mapped, out.c_str(), nullptr) == 0;
        }
    }
    for (VipsImage* image : {mapped, lut, histogram, in}) {
        if (image != nullptr) g_object_unref(image);
    }
    return ok;
}

void Worker(Work& work) {
    for (std::size_t i = work.next.fetch_add(1); i < work.files.size(); i = work.next.fetch_add(1)) {
        if (!OneFile(work.files[i], work)) {
            std::fprintf(stderr, "vips_batch: %s: %s\n", work.files[i], vips_error_buffer());
            work.failures.fetch_add(1);
        }
    }
    vips_thread_shutdown();
}

}  // namespace

int main(int argc, char** argv) {
    Work work;
    if (argc > 1 && std::strcmp(argv[1], "--deflate") == 0) {
        work.deflate = true;
        --argc;
        ++argv;
    }
    if (argc < 6) {
        std::fprintf(stderr, "usage: vips_batch [--deflate] THREADS LEVEL QUALITY OUT_DIR FILE...\n");
        return 2;
    }
    if (VIPS_INIT(argv[0]) != 0) return 1;
    const int threads = std::atoi(argv[1]);
    work.level = std::atoi(argv[2]);
    work.quality = std::atoi(argv[3]);
    work.outDir = argv[4];
    work.files.assign(argv + 5, argv + argc);
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) workers.emplace_back(Worker, std::ref(work));
    Worker(work);
    for (std::thread& worker : workers) worker.join();
    vips_shutdown();
    return work.failures.load() == 0 ? 0 : 1;
}
