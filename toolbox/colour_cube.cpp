// Counting the colour cube, in stripes as the histogram is counted.
#include "toolbox/colour_cube.h"

#include <memory>

#include "toolbox/stripes.h"

namespace zuzuviz::toolbox_impl {
namespace {

template <typename Sample>
void CountStripe(std::vector<std::uint64_t>& cube, const zuzuviz_image& image, const ImageFacts& facts,
                 const zuzuviz_options& options, const zuzuviz_rect& window, std::int32_t first, std::int32_t end) {
    constexpr int shift = sizeof(Sample) == 1 ? 3 : 11;
    const tone::SampleLayout& l = facts.layout;
    const bool skipTransparent = options.count_transparent == 0 && l.alpha >= 0;
    const std::ptrdiff_t maskStride = options.mask_stride == 0 ? image.width : options.mask_stride;
    const auto* base = static_cast<const unsigned char*>(image.pixels);
    for (std::int32_t y = window.y + first; y < window.y + end; ++y) {
        const auto* row = reinterpret_cast<const Sample*>(base + static_cast<std::ptrdiff_t>(y) * image.stride);
        const std::uint8_t* mask =
            options.mask != nullptr ? options.mask + static_cast<std::ptrdiff_t>(y) * maskStride : nullptr;
        for (std::int32_t x = window.x; x < window.x + window.width; ++x) {
            if (mask != nullptr && mask[x] == 0) continue;
            const Sample* p = row + static_cast<std::ptrdiff_t>(x) * l.samplesPerPixel;
            if (skipTransparent && p[l.alpha] == 0) continue;
            ++cube[CubeCell(p[l.red] >> shift, p[l.green] >> shift, p[l.blue] >> shift)];
        }
    }
}

}  // namespace

zuzuviz_status CountCube(std::vector<std::uint64_t>& cube, const zuzuviz_image& image, const ImageFacts& facts,
                         const zuzuviz_options& options, const zuzuviz_rect& window) {
    const int threads = ResolveThreads(options.threads);
    const auto stripes = static_cast<std::size_t>(StripeCount(window.height, threads));
    std::vector<std::vector<std::uint64_t>> parts(stripes);
    const zuzuviz_status status =
        RunStripes(window.height, threads, [&](std::int32_t first, std::int32_t end, int index) {
            std::vector<std::uint64_t>& part = parts[static_cast<std::size_t>(index)];
            part.assign(kCubeCells, 0);
            if (facts.bits == 8) {
                CountStripe<std::uint8_t>(part, image, facts, options, window, first, end);
            } else {
                CountStripe<std::uint16_t>(part, image, facts, options, window, first, end);
            }
            return ZUZUVIZ_OK;
        });
    if (status != ZUZUVIZ_OK) return status;
    cube.resize(kCubeCells, 0);
    for (const std::vector<std::uint64_t>& part : parts) {
        for (std::size_t i = 0; i < kCubeCells; ++i) cube[i] += part[i];
    }
    return ZUZUVIZ_OK;
}

}  // namespace zuzuviz::toolbox_impl
