// Contrast-limited adaptive equalisation of lightness, colours kept (see
// zuzuviz_equalize in toolbox.h).  Two passes: the tiles' lightness
// histograms (by rows of tiles, one thread each), then every pixel's new
// lightness blended from four tile curves (by stripes of rows).
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "toolbox/stripes.h"
#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

constexpr std::int32_t kMaxTiles = 64;
constexpr double kMaxClipLimit = 1000.0;
constexpr std::int32_t kLinearSteps = 65536;  // linear light, quantised for the tables
constexpr int kFineSteps = 16;                // steps of a lightness bin in the inverse table
constexpr std::size_t kCoarseBins = 256;      // lightness bins at 8 bits

double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }

// CIE L* (0..100) of a relative luminance, and back.
double Lightness(double y) {
    constexpr double kEdge = 216.0 / 24389.0;
    constexpr double kSlope = 24389.0 / 27.0;
    return y > kEdge ? 116.0 * std::cbrt(y) - 16.0 : kSlope * y;
}
double LuminanceOf(double lightness) {
    constexpr double kSlope = 24389.0 / 27.0;
    if (lightness <= 8.0) return lightness / kSlope;
    const double f = (lightness + 16.0) / 116.0;
    return f * f * f;
}

// The tables one picture depth needs.
struct Tables {
    std::int32_t bins = 256;
    std::vector<float> linear;           // sample -> linear light 0..1
    std::vector<std::uint16_t> binOf;    // luminance x 65535 -> lightness bin
    std::vector<float> luminanceOfFine;  // lightness in 1/16 bins -> luminance
    std::vector<std::uint16_t> encoded;  // linear x 65535 -> sample

    Tables(int bits) {
        const std::int32_t samples = bits == 16 ? 65536 : 256;
        const double top = samples - 1;
        bins = bits == 16 ? 4096 : 256;
        linear.resize(static_cast<std::size_t>(samples));
        for (std::int32_t v = 0; v < samples; ++v) linear[static_cast<std::size_t>(v)] = float(SrgbToLinear(v / top));
        binOf.resize(kLinearSteps);
        encoded.resize(kLinearSteps);
        for (std::int32_t i = 0; i < kLinearSteps; ++i) {
            const double y = i / double(kLinearSteps - 1);
            binOf[static_cast<std::size_t>(i)] =
                static_cast<std::uint16_t>(std::lround(Lightness(y) * (bins - 1) / 100.0));
            encoded[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::lround(LinearToSrgb(y) * top));
        }
        const std::int32_t fine = (bins - 1) * kFineSteps + 1;
        luminanceOfFine.resize(static_cast<std::size_t>(fine));
        for (std::int32_t i = 0; i < fine; ++i) {
            luminanceOfFine[static_cast<std::size_t>(i)] =
                float(LuminanceOf(i * 100.0 / (double(bins - 1) * kFineSteps)));
        }
    }
};

struct Geometry {
    std::int32_t width, height, tilesX, tilesY, tileWidth, tileHeight;
    // Reflection about the last row or column, for the edge filled out.
    static std::int32_t Reflect(std::int32_t i, std::int32_t size) { return i < size ? i : 2 * (size - 1) - i; }
};

template <typename Sample>
class Equalizer {
  public:
    Equalizer(const zuzuviz_image& image, const ImageFacts& facts, const Tables& tables, const Geometry& geometry)
        : image_(image), layout_(facts.layout), tables_(tables), g_(geometry) {}

    // Luminance (0..1) of pixel x of row y.
    float Luminance(const Sample* p) const {
        if (layout_.IsGrey()) return tables_.linear[p[layout_.red]];
        return 0.2126f * tables_.linear[p[layout_.red]] + 0.7152f * tables_.linear[p[layout_.green]] +
               0.0722f * tables_.linear[p[layout_.blue]];
    }
    std::uint16_t BinOf(float luminance) const {
        const float index = std::min(luminance, 1.0f) * float(kLinearSteps - 1) + 0.5f;
        return tables_.binOf[static_cast<std::size_t>(index)];
    }
    const Sample* Row(std::int32_t y) const {
        return reinterpret_cast<const Sample*>(static_cast<const unsigned char*>(image_.pixels) +
                                               static_cast<std::ptrdiff_t>(y) * image_.stride);
    }
    Sample* WritableRow(std::int32_t y) const {
        return reinterpret_cast<Sample*>(static_cast<unsigned char*>(image_.pixels) +
                                         static_cast<std::ptrdiff_t>(y) * image_.stride);
    }

    // The curves of tile row `ty`: tilesX x bins entries.
    void TileRowCurves(std::int32_t ty, double clipLimit, float* curves) const {
        const auto bins = static_cast<std::size_t>(tables_.bins);
        std::vector<std::uint32_t> counts(static_cast<std::size_t>(g_.tilesX) * bins, 0);
        std::vector<std::uint16_t> rowBins(static_cast<std::size_t>(g_.width));
        const std::int32_t step = layout_.samplesPerPixel;
        for (std::int32_t y = ty * g_.tileHeight; y < (ty + 1) * g_.tileHeight; ++y) {
            const Sample* row = Row(Geometry::Reflect(y, g_.height));
            for (std::int32_t x = 0; x < g_.width; ++x)
                rowBins[static_cast<std::size_t>(x)] = BinOf(Luminance(row + x * step));
            for (std::int32_t x = 0; x < g_.tilesX * g_.tileWidth; ++x) {
                const std::size_t tile = static_cast<std::size_t>(x / g_.tileWidth);
                ++counts[tile * bins + rowBins[static_cast<std::size_t>(Geometry::Reflect(x, g_.width))]];
            }
        }
        const std::uint64_t tilePixels =
            static_cast<std::uint64_t>(g_.tileWidth) * static_cast<std::uint64_t>(g_.tileHeight);
        std::vector<double> fine(bins);
        for (std::int32_t tx = 0; tx < g_.tilesX; ++tx) {
            std::uint32_t* h = counts.data() + static_cast<std::size_t>(tx) * bins;
            const double scale = double(bins - 1) / double(tilePixels);
            float* curve = curves + static_cast<std::size_t>(tx) * bins;
            if (bins == kCoarseBins) {
                if (clipLimit > 0.0) Clip(h, bins, clipLimit, tilePixels);
                std::uint64_t sum = 0;
                for (std::size_t i = 0; i < bins; ++i) {
                    sum += h[i];
                    curve[i] = float(std::min(double(bins - 1), double(sum) * scale));
                }
            } else {
                for (std::size_t i = 0; i < bins; ++i) fine[i] = h[i];
                if (clipLimit > 0.0) ClipFine(fine, clipLimit, tilePixels);
                double sum = 0;
                for (std::size_t i = 0; i < bins; ++i) {
                    sum += fine[i];
                    curve[i] = float(std::min(double(bins - 1), sum * scale));
                }
            }
        }
    }

    // Rows [first, end): each pixel's lightness from the four curves around
    // it.  Tables, offsets and curves are held in locals: the sample stores
    // may alias anything the compiler cannot see is not the picture.
    void MapRows(std::int32_t first, std::int32_t end, const std::vector<float>& curves) const {
        const auto bins = static_cast<std::size_t>(tables_.bins);
        std::vector<std::int32_t> left(static_cast<std::size_t>(g_.width)), right(left.size());
        std::vector<float> across(left.size());
        for (std::int32_t x = 0; x < g_.width; ++x) {
            const double t = (x + 0.5) / g_.tileWidth - 0.5;
            const std::int32_t t1 = static_cast<std::int32_t>(std::floor(t));
            across[static_cast<std::size_t>(x)] = float(t - t1);
            left[static_cast<std::size_t>(x)] = std::max(t1, 0) * static_cast<std::int32_t>(bins);
            right[static_cast<std::size_t>(x)] = std::min(t1 + 1, g_.tilesX - 1) * static_cast<std::int32_t>(bins);
        }
        const float* const linear = tables_.linear.data();
        const std::uint16_t* const binOf = tables_.binOf.data();
        const float* const luminanceOfFine = tables_.luminanceOfFine.data();
        const std::uint16_t* const encoded = tables_.encoded.data();
        const float top = float(tables_.encoded.size() - 1);
        const float steps = float(kLinearSteps - 1);
        const float fine = float(kFineSteps);
        const std::int32_t step = layout_.samplesPerPixel;
        const int red = layout_.red, green = layout_.green, blue = layout_.blue;
        const bool grey = layout_.IsGrey();
        const std::int32_t width = g_.width;
        const auto encode = [&](float v) {
            v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
            return static_cast<Sample>(encoded[static_cast<std::size_t>(v * top + 0.5f)]);
        };
        for (std::int32_t y = first; y < end; ++y) {
            const double t = (y + 0.5) / g_.tileHeight - 0.5;
            const std::int32_t t1 = static_cast<std::int32_t>(std::floor(t));
            const float down = float(t - t1);
            const float* upper = curves.data() + static_cast<std::size_t>(std::max(t1, 0)) * g_.tilesX * bins;
            const float* lower =
                curves.data() + static_cast<std::size_t>(std::min(t1 + 1, g_.tilesY - 1)) * g_.tilesX * bins;
            Sample* p = WritableRow(y);
            for (std::int32_t x = 0; x < width; ++x, p += step) {
                const float r = linear[p[red]], g = linear[p[green]], b = linear[p[blue]];
                const float luminance = grey ? r : 0.2126f * r + 0.7152f * g + 0.0722f * b;
                const std::size_t bin = binOf[static_cast<std::size_t>(std::min(luminance, 1.0f) * steps + 0.5f)];
                const std::size_t l = static_cast<std::size_t>(left[static_cast<std::size_t>(x)]) + bin;
                const std::size_t rr = static_cast<std::size_t>(right[static_cast<std::size_t>(x)]) + bin;
                const float a = across[static_cast<std::size_t>(x)];
                const float above = upper[l] + (upper[rr] - upper[l]) * a;
                const float below = lower[l] + (lower[rr] - lower[l]) * a;
                const float lightness = above + (below - above) * down;
                const float wanted = luminanceOfFine[static_cast<std::size_t>(lightness * fine + 0.5f)];
                if (grey) {
                    p[red] = encode(wanted);
                    continue;
                }
                if (luminance <= 0.0f) {
                    const Sample value = encode(wanted);
                    p[red] = value;
                    p[green] = value;
                    p[blue] = value;
                    continue;
                }
                // Linear light scaled; where a channel would pass the top,
                // mixed with grey of the same luminance.
                const float ratio = wanted / luminance;
                float c[3] = {r * ratio, g * ratio, b * ratio};
                const float high = std::max({c[0], c[1], c[2]});
                if (high > 1.0f) {
                    const float mix = (high - 1.0f) / (high - wanted);
                    for (float& v : c) v += (wanted - v) * mix;
                }
                const Sample outRed = encode(c[0]), outGreen = encode(c[1]), outBlue = encode(c[2]);
                p[red] = outRed;
                p[green] = outGreen;
                p[blue] = outBlue;
            }
        }
    }

  private:
    // OpenCV's rule on 256 bins: no bin above the limit, the excess spread
    // evenly, the remainder one count a bin at even steps from the first.
    static void Clip(std::uint32_t* h, std::size_t bins, double clipLimit, std::uint64_t tilePixels) {
        const std::uint64_t limit =
            std::max<std::uint64_t>(1, static_cast<std::uint64_t>(clipLimit * double(tilePixels) / double(bins)));
        std::uint64_t clipped = 0;
        for (std::size_t i = 0; i < bins; ++i) {
            if (h[i] > limit) {
                clipped += h[i] - limit;
                h[i] = static_cast<std::uint32_t>(limit);
            }
        }
        const std::uint64_t batch = clipped / bins;
        std::uint64_t residual = clipped - batch * bins;
        for (std::size_t i = 0; i < bins; ++i) h[i] += static_cast<std::uint32_t>(batch);
        if (residual != 0) {
            const std::size_t stride = std::max<std::size_t>(bins / residual, 1);
            for (std::size_t i = 0; i < bins && residual > 0; i += stride, --residual) ++h[i];
        }
    }

    // The same limit on the finer bins of 16-bit pictures: each run of
    // finer bins that makes up one of the 256 is held to the 256-bin limit
    // (its bins scaled down alike), and the excess spread evenly, so that
    // the limit means what it means at 8 bits.
    static void ClipFine(std::vector<double>& h, double clipLimit, std::uint64_t tilePixels) {
        const std::size_t run = h.size() / kCoarseBins;
        const double limit = std::max(1.0, std::floor(clipLimit * double(tilePixels) / double(kCoarseBins)));
        double clipped = 0;
        for (std::size_t first = 0; first < h.size(); first += run) {
            double sum = 0;
            for (std::size_t i = first; i < first + run; ++i) sum += h[i];
            if (sum <= limit) continue;
            clipped += sum - limit;
            for (std::size_t i = first; i < first + run; ++i) h[i] *= limit / sum;
        }
        const double batch = clipped / double(h.size());
        for (double& count : h) count += batch;
    }

    const zuzuviz_image& image_;
    tone::SampleLayout layout_;
    const Tables& tables_;
    Geometry g_;
};

template <typename Sample>
zuzuviz_status Equalize(const zuzuviz_image& image, const ImageFacts& facts, const Geometry& geometry, double clipLimit,
                        int threads) {
    const Tables tables(facts.bits);
    const Equalizer<Sample> equalizer(image, facts, tables, geometry);
    const std::size_t rowEntries = static_cast<std::size_t>(geometry.tilesX) * static_cast<std::size_t>(tables.bins);
    std::vector<float> curves(rowEntries * static_cast<std::size_t>(geometry.tilesY));
    // Every tile's curve is made before any pixel changes.
    zuzuviz_status status = RunStripes(geometry.tilesY, threads, [&](std::int32_t first, std::int32_t end, int) {
        for (std::int32_t ty = first; ty < end; ++ty) {
            equalizer.TileRowCurves(ty, clipLimit, curves.data() + static_cast<std::size_t>(ty) * rowEntries);
        }
        return ZUZUVIZ_OK;
    });
    if (status != ZUZUVIZ_OK) return status;
    return RunStripes(geometry.height, threads, [&](std::int32_t first, std::int32_t end, int) {
        equalizer.MapRows(first, end, curves);
        return ZUZUVIZ_OK;
    });
}

}  // namespace
}  // namespace zuzuviz::toolbox_impl

using namespace zuzuviz::toolbox_impl;

extern "C" ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_equalize(zuzuviz_image* image, int32_t tiles_x, int32_t tiles_y,
                                                               double clip_limit, int threads) {
    if (image == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    return Guarded([&] {
        ImageFacts facts;
        zuzuviz_status status = CheckImage(image, &facts);
        if (status != ZUZUVIZ_OK) return status;
        if (tiles_x < 1 || tiles_x > kMaxTiles || tiles_y < 1 || tiles_y > kMaxTiles ||
            !(std::isfinite(clip_limit) && clip_limit >= 0.0 && clip_limit <= kMaxClipLimit)) {
            return ZUZUVIZ_ERR_EQUALIZE;
        }
        status = CheckThreads(threads);
        if (status != ZUZUVIZ_OK) return status;
        Geometry geometry{
            image->width, image->height, std::min(tiles_x, image->width), std::min(tiles_y, image->height), 0, 0};
        geometry.tileWidth = (geometry.width + geometry.tilesX - 1) / geometry.tilesX;
        geometry.tileHeight = (geometry.height + geometry.tilesY - 1) / geometry.tilesY;
        const int resolved = ResolveThreads(threads);
        return facts.bits == 8 ? Equalize<std::uint8_t>(*image, facts, geometry, clip_limit, resolved)
                               : Equalize<std::uint16_t>(*image, facts, geometry, clip_limit, resolved);
    });
}
