// Pictures, options and thread counts, checked before anything is touched.
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

constexpr double kMaxClip = 50.0;
constexpr double kClipSteps = 1000.0;  // thousandths of a per cent
constexpr double kOffGrid = 1e-6;      // in thousandths
constexpr double kMinGamma = 0.01;
constexpr double kMaxGamma = 100.0;

bool Within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

bool LayoutOf(zuzuviz_layout layout, ImageFacts* facts) {
    tone::SampleLayout& l = facts->layout;
    switch (layout) {
        case ZUZUVIZ_BGR8:
        case ZUZUVIZ_BGR16:
            l = {3, 2, 1, 0, -1};
            break;
        case ZUZUVIZ_RGB8:
        case ZUZUVIZ_RGB16:
            l = {3, 0, 1, 2, -1};
            break;
        case ZUZUVIZ_BGRA8:
        case ZUZUVIZ_BGRA16:
            l = {4, 2, 1, 0, 3};
            break;
        case ZUZUVIZ_RGBA8:
        case ZUZUVIZ_RGBA16:
            l = {4, 0, 1, 2, 3};
            break;
        case ZUZUVIZ_GREY8:
        case ZUZUVIZ_GREY16:
            l = {1, 0, 0, 0, -1};
            break;
        case ZUZUVIZ_GREYA8:
        case ZUZUVIZ_GREYA16:
            l = {2, 0, 0, 0, 1};
            break;
        default:
            return false;
    }
    facts->bits = zuzuviz_layout_bits(layout);
    facts->bytesPerSample = facts->bits / 8;
    return true;
}

// The thousandths of a clip, or -1 when it is not on the grid.
std::int64_t ClipThousandths(double percent) {
    if (!Within(percent, 0.0, kMaxClip)) return -1;
    const double steps = percent * kClipSteps;
    const double nearest = std::nearbyint(steps);
    if (std::fabs(steps - nearest) > kOffGrid) return -1;
    return static_cast<std::int64_t>(nearest);
}

}  // namespace

zuzuviz_status CheckImage(const zuzuviz_image* image, ImageFacts* facts) {
    if (image == nullptr || image->pixels == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    if (image->width <= 0 || image->height <= 0) return ZUZUVIZ_ERR_SIZE;
    if (!LayoutOf(image->layout, facts)) return ZUZUVIZ_ERR_LAYOUT;
    // Sizes in 64 bits first: width is below 2^31 and a pixel at most 8 bytes.
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(image->width) *
                                   static_cast<std::uint64_t>(facts->layout.samplesPerPixel) * facts->bytesPerSample;
    const std::ptrdiff_t stride = image->stride;
    if (stride == std::numeric_limits<std::ptrdiff_t>::min()) return ZUZUVIZ_ERR_TOO_LARGE;
    const std::uint64_t strideBytes = static_cast<std::uint64_t>(stride < 0 ? -stride : stride);
    if (strideBytes < rowBytes) return ZUZUVIZ_ERR_STRIDE;
    // The rows must span an addressable extent.
    const std::uint64_t maxExtent = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    const std::uint64_t rowsAfterFirst = static_cast<std::uint64_t>(image->height) - 1;
    if (rowsAfterFirst != 0 && strideBytes > (maxExtent - rowBytes) / rowsAfterFirst) {
        return ZUZUVIZ_ERR_TOO_LARGE;
    }
    if (facts->bytesPerSample == 2 &&
        ((reinterpret_cast<std::uintptr_t>(image->pixels) % 2) != 0 || strideBytes % 2 != 0)) {
        return ZUZUVIZ_ERR_ALIGNMENT;
    }
    facts->rowBytes = static_cast<std::size_t>(rowBytes);
    return ZUZUVIZ_OK;
}

zuzuviz_status CheckOptions(const zuzuviz_options& options) {
    if (options.mode != ZUZUVIZ_COMBINED && options.mode != ZUZUVIZ_PER_CHANNEL && options.mode != ZUZUVIZ_LUMINANCE) {
        return ZUZUVIZ_ERR_MODE;
    }
    if (ClipThousandths(options.clip_black) < 0 || ClipThousandths(options.clip_white) < 0) {
        return ZUZUVIZ_ERR_CLIP;
    }
    if (!Within(options.output_black, 0.0, 255.0) || !Within(options.output_white, 0.0, 255.0)) {
        return ZUZUVIZ_ERR_OUTPUT_LEVELS;
    }
    if (!(options.gamma == 0.0 || Within(options.gamma, kMinGamma, kMaxGamma))) {
        return ZUZUVIZ_ERR_GAMMA;
    }
    if (!Within(options.midtone, 0.0, 100.0)) return ZUZUVIZ_ERR_MIDTONE;
    if (options.gamma != 0.0 && options.midtone != 50.0) return ZUZUVIZ_ERR_SHAPE_CONFLICT;
    if (!Within(options.strength, 0.0, 100.0)) return ZUZUVIZ_ERR_STRENGTH;
    const zuzuviz_rect& r = options.region;
    if (r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0) return ZUZUVIZ_ERR_REGION;
    const zuzuviz_status threads = CheckThreads(options.threads);
    if (threads != ZUZUVIZ_OK) return threads;
    if (options.white_balance != ZUZUVIZ_WHITE_BALANCE_NONE &&
        options.white_balance != ZUZUVIZ_WHITE_BALANCE_GREY_WORLD &&
        options.white_balance != ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH &&
        options.white_balance != ZUZUVIZ_WHITE_BALANCE_AUTO) {
        return ZUZUVIZ_ERR_WHITE_BALANCE;
    }
    if (options.auto_gamma != 0 && (options.gamma != 0.0 || options.midtone != 50.0)) {
        return ZUZUVIZ_ERR_SHAPE_CONFLICT;
    }
    // A later release's option in the reserved place: one this library does not know.
    if (options.reserved != 0) return ZUZUVIZ_ERR_OPTIONS_SIZE;
    return ZUZUVIZ_OK;
}

zuzuviz_status CheckCountingWindow(const zuzuviz_options& options, const zuzuviz_image& image, zuzuviz_rect* window) {
    const zuzuviz_rect& r = options.region;
    if (r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0) {
        *window = zuzuviz_rect{0, 0, image.width, image.height};
    } else {
        if (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 || std::int64_t{r.x} + r.width > image.width ||
            std::int64_t{r.y} + r.height > image.height) {
            return ZUZUVIZ_ERR_REGION;
        }
        *window = r;
    }
    if (options.mask != nullptr) {
        const std::ptrdiff_t maskStride = options.mask_stride == 0 ? image.width : options.mask_stride;
        if (maskStride == std::numeric_limits<std::ptrdiff_t>::min()) return ZUZUVIZ_ERR_MASK;
        const std::ptrdiff_t absolute = maskStride < 0 ? -maskStride : maskStride;
        if (absolute < image.width) return ZUZUVIZ_ERR_MASK;
    }
    return ZUZUVIZ_OK;
}

zuzuviz_status CheckThreads(int threads) {
    return threads < 0 || threads > ZUZUVIZ_MAX_THREADS ? ZUZUVIZ_ERR_THREADS : ZUZUVIZ_OK;
}

int ResolveThreads(int threads) {
    if (threads > 0) return threads;
    // Asked once: the C library reads the count from /sys at every call,
    // which costs a small picture more than its passes.
    static const int everyCore = [] {
        const unsigned cores = std::thread::hardware_concurrency();
        if (cores == 0) return 1;
        return cores > ZUZUVIZ_MAX_THREADS ? ZUZUVIZ_MAX_THREADS : static_cast<int>(cores);
    }();
    return everyCore;
}

std::uint64_t ClipPixels(std::uint64_t pixels, double percent) {
    const std::int64_t thousandths = ClipThousandths(percent);
    constexpr std::int64_t kPerLevel = 100;  // level n clips n x 0.1 %
    if (thousandths % kPerLevel == 0 && thousandths / kPerLevel >= 1 && thousandths / kPerLevel <= 20) {
        return tone::LevelClipCount(pixels, static_cast<std::uint16_t>(thousandths / kPerLevel));
    }
    // pixels x thousandths / 100000 without overflow, truncated.
    constexpr std::uint64_t kWhole = 100000;
    const auto t = static_cast<std::uint64_t>(thousandths);
    return (pixels / kWhole) * t + (pixels % kWhole) * t / kWhole;
}

std::int32_t RoundHalfUp(double value) { return static_cast<std::int32_t>(std::floor(value + 0.5)); }

zuzuviz_curves* NewCurves(int bits, int tables, zuzuviz_mode mode) {
    auto* curves = new zuzuviz_curves;
    curves->bits = bits;
    curves->levels = LevelsOf(bits);
    curves->mode = mode;
    const auto entries = static_cast<std::size_t>(TableLevels(bits, mode));
    for (int t = 0; t < tables; ++t) curves->values[t].assign(entries, 0);
    curves->options = zuzuviz_default_options();
    return curves;
}

void FinishCurves(zuzuviz_curves& curves) {
    for (int t = 0; t < kTableCount; ++t) {
        curves.bytes[t].clear();
        if (curves.bits != 8) continue;
        const std::vector<std::uint16_t>& values = curves.values[t];
        if (values.size() == 256) {
            curves.bytes[t].assign(values.begin(), values.end());
        } else if (!values.empty()) {
            curves.bytes[t].resize(256);
            for (std::size_t v = 0; v < 256; ++v) {
                curves.bytes[t][v] = static_cast<std::uint8_t>((values[v * 257] + 128u) / 257u);
            }
        }
    }
}

}  // namespace zuzuviz::toolbox_impl

using namespace zuzuviz::toolbox_impl;

extern "C" {

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_check_options(const zuzuviz_options* options) {
    if (options == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    zuzuviz_options full;
    const zuzuviz_status read = ReadOptions(options, &full);
    return read != ZUZUVIZ_OK ? read : CheckOptions(full);
}

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_check_image(const zuzuviz_image* image) {
    ImageFacts facts;
    return CheckImage(image, &facts);
}

ZUZUVIZ_TOOLBOX_API int zuzuviz_layout_bits(zuzuviz_layout layout) {
    switch (layout) {
        case ZUZUVIZ_BGR8:
        case ZUZUVIZ_RGB8:
        case ZUZUVIZ_BGRA8:
        case ZUZUVIZ_RGBA8:
        case ZUZUVIZ_GREY8:
        case ZUZUVIZ_GREYA8:
            return 8;
        case ZUZUVIZ_RGB16:
        case ZUZUVIZ_BGR16:
        case ZUZUVIZ_RGBA16:
        case ZUZUVIZ_BGRA16:
        case ZUZUVIZ_GREY16:
        case ZUZUVIZ_GREYA16:
            return 16;
        default:
            return 0;
    }
}

}  // extern "C"
