// Pictures in memory for the toolbox suites: any layout, padded rows,
// top-down or bottom-up views, random or drawn content.
#ifndef ZUZUVIZ_TESTS_TOOLBOX_FIXTURES_H
#define ZUZUVIZ_TESTS_TOOLBOX_FIXTURES_H

#include <zuzuviz/toolbox.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace zuzuviz::testing {

inline int SamplesPerPixel(zuzuviz_layout layout) {
    switch (layout) {
        case ZUZUVIZ_BGRA8:
        case ZUZUVIZ_RGBA8:
        case ZUZUVIZ_BGRA16:
        case ZUZUVIZ_RGBA16:
            return 4;
        case ZUZUVIZ_GREY8:
        case ZUZUVIZ_GREY16:
            return 1;
        case ZUZUVIZ_GREYA8:
        case ZUZUVIZ_GREYA16:
            return 2;
        default:
            return 3;
    }
}

// Rows of `width` pixels plus `padding` samples, stored top row first;
// View(true) walks them bottom-up with a negative stride.
template <typename Sample>
struct TestPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    zuzuviz_layout layout = ZUZUVIZ_BGR8;
    std::int32_t rowSamples = 0;
    std::vector<Sample> samples;

    TestPicture(std::int32_t w, std::int32_t h, zuzuviz_layout l, std::int32_t padding = 0)
        : width(w),
          height(h),
          layout(l),
          rowSamples(w * SamplesPerPixel(l) + padding),
          samples(static_cast<std::size_t>(rowSamples) * static_cast<std::size_t>(h), 0) {}

    Sample* Row(std::int32_t y) { return samples.data() + static_cast<std::size_t>(y) * rowSamples; }
    Sample& At(std::int32_t x, std::int32_t y, int sample) { return Row(y)[x * SamplesPerPixel(layout) + sample]; }

    zuzuviz_image View(bool bottomUp = false) {
        const auto stride = static_cast<std::ptrdiff_t>(rowSamples * sizeof(Sample));
        if (!bottomUp) return zuzuviz_image{samples.data(), width, height, stride, layout};
        return zuzuviz_image{Row(height - 1), width, height, -stride, layout};
    }

    // Every sample, padding too, from the generator.
    void Fill(const std::function<Sample()>& next) {
        for (Sample& s : samples) s = next();
    }
};

using Picture8 = TestPicture<std::uint8_t>;
using Picture16 = TestPicture<std::uint16_t>;

// Random samples within [low, high], the same for a seed.
inline Picture8 RandomPicture8(std::int32_t width, std::int32_t height, zuzuviz_layout layout, unsigned seed,
                               int low = 0, int high = 255, std::int32_t padding = 0) {
    Picture8 picture(width, height, layout, padding);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(low, high);
    picture.Fill([&] { return static_cast<std::uint8_t>(value(random)); });
    return picture;
}

// The same picture with every sample x 257.
inline Picture16 Widened(const Picture8& narrow, zuzuviz_layout layout16) {
    Picture16 wide(narrow.width, narrow.height, layout16,
                   narrow.rowSamples - narrow.width * SamplesPerPixel(narrow.layout));
    for (std::size_t i = 0; i < narrow.samples.size(); ++i) {
        wide.samples[i] = static_cast<std::uint16_t>(narrow.samples[i] * 257);
    }
    return wide;
}

// A channel's table widened to 16 bits (empty where there is none).
inline std::vector<std::uint16_t> CurveTable(const zuzuviz_curves* curves, int channel) {
    const std::size_t levels = zuzuviz_curves_levels(curves);
    if (zuzuviz_curves_bits(curves) == 8) {
        const std::uint8_t* t = zuzuviz_curves_table8(curves, channel);
        return t == nullptr ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>(t, t + levels);
    }
    const std::uint16_t* t = zuzuviz_curves_table16(curves, channel);
    return t == nullptr ? std::vector<std::uint16_t>{} : std::vector<std::uint16_t>(t, t + levels);
}

struct CurvesFree {
    void operator()(zuzuviz_curves* curves) const { zuzuviz_curves_free(curves); }
};
struct HistogramFree {
    void operator()(zuzuviz_histogram* histogram) const { zuzuviz_histogram_free(histogram); }
};

}  // namespace zuzuviz::testing

#endif
