#include "bench/vips_peer.h"

#include <vips/vips.h>

#include <cstdio>
#include <initializer_list>
#include <thread>

namespace zuzuviz::bench {
namespace {

bool Failed(const char* what) {
    std::fprintf(stderr, "enhance_bench: libvips %s: %s\n", what, vips_error_buffer());
    vips_error_clear();
    return false;
}

VipsImage* Wrap(const void* pixels, int width, int height) {
    const std::size_t bytes = std::size_t(width) * height * 3;
    return vips_image_new_from_memory(pixels, bytes, width, height, 3, VIPS_FORMAT_UCHAR);
}

}  // namespace

bool StartVips(const char* program) {
    if (VIPS_INIT(program) != 0) return Failed("start");
    vips_cache_set_max(0);
    return true;
}

void SetVipsThreads(int threads) {
    vips_concurrency_set(threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency()));
}

bool VipsHistogram(const std::uint8_t* pixels, int width, int height, std::uint64_t counts[3][256]) {
    VipsImage* in = Wrap(pixels, width, height);
    VipsImage* histogram = nullptr;
    if (in == nullptr || vips_hist_find(in, &histogram, nullptr) != 0) {
        if (in != nullptr) g_object_unref(in);
        return Failed("vips_hist_find");
    }
    std::size_t bytes = 0;
    auto* values = static_cast<unsigned*>(vips_image_write_to_memory(histogram, &bytes));
    g_object_unref(histogram);
    g_object_unref(in);
    if (values == nullptr || bytes != 256 * 3 * sizeof(unsigned)) return Failed("histogram");
    for (int v = 0; v < 256; ++v) {
        for (int band = 0; band < 3; ++band) counts[band][v] = values[3 * v + band];
    }
    g_free(values);
    return true;
}

bool VipsMapLut(const std::uint8_t* pixels, std::uint8_t* out, int width, int height, const std::uint8_t lut[256][3]) {
    VipsImage* in = Wrap(pixels, width, height);
    VipsImage* table = vips_image_new_from_memory_copy(lut, 256 * 3, 256, 1, 3, VIPS_FORMAT_UCHAR);
    VipsImage* target = Wrap(out, width, height);
    VipsImage* mapped = nullptr;
    bool ok = in != nullptr && table != nullptr && target != nullptr && vips_maplut(in, &mapped, table, nullptr) == 0 &&
              vips_image_write(mapped, target) == 0;
    if (!ok) Failed("vips_maplut");
    for (VipsImage* image : {mapped, target, table, in}) {
        if (image != nullptr) g_object_unref(image);
    }
    return ok;
}

}  // namespace zuzuviz::bench
