// Contrast-limited adaptive equalisation of lightness, colours kept (see
// zuzuviz_equalize in toolbox.h).  Two passes: the tiles' lightness
// histograms (by rows of tiles, one thread each), then every pixel's new
// lightness blended from four tile curves (by stripes of rows).
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "toolbox/equalize_rows.h"
#include "toolbox/stripes.h"
#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

constexpr std::int32_t kMaxTiles = 64;
constexpr double kMaxClipLimit = 1000.0;
constexpr std::int32_t kLinearSteps = kEqualizeLinearSteps;
constexpr int kFineSteps = kEqualizeFineSteps;
constexpr std::size_t kCoarseBins = 256;  // lightness bins at 8 bits
#ifdef ZUZUVIZ_REFERENCE_PIXEL_PASSES
constexpr bool kFastForms = false;
#else
constexpr bool kFastForms = true;
#endif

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
    std::vector<std::uint16_t> binOf;    // luminance x 65535 -> lightness bin, and one entry more
    std::vector<float> luminanceOfFine;  // lightness in 1/16 bins -> luminance
    std::vector<std::uint16_t> encoded;  // linear x 65535 -> sample, and one entry more
    EqualizeTables view;

    Tables(int bits) {
        const std::int32_t samples = bits == 16 ? 65536 : 256;
        const double top = samples - 1;
        bins = bits == 16 ? 4096 : 256;
        linear.resize(static_cast<std::size_t>(samples));
        for (std::int32_t v = 0; v < samples; ++v) linear[static_cast<std::size_t>(v)] = float(SrgbToLinear(v / top));
        binOf.resize(kLinearSteps + 1);
        encoded.resize(kLinearSteps + 1);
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
        view = EqualizeTables{linear.data(), binOf.data(), luminanceOfFine.data(), encoded.data()};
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

    const Sample* Row(std::int32_t y) const {
        return reinterpret_cast<const Sample*>(static_cast<const unsigned char*>(image_.pixels) +
                                               static_cast<std::ptrdiff_t>(y) * image_.stride);
    }
    Sample* WritableRow(std::int32_t y) const {
        return reinterpret_cast<Sample*>(static_cast<unsigned char*>(image_.pixels) +
                                         static_cast<std::ptrdiff_t>(y) * image_.stride);
    }

    // Each pixel's lightness bin in a row.
    void Bins(const Sample* row, std::uint16_t* bins) const {
        if (kFastForms && BinsWide(row, bins)) return;
        EqualizeBins(row, g_.width, layout_, tables_.view, bins);
    }
    // The wide forms take 8-bit rows only.
    bool BinsWide([[maybe_unused]] const Sample* row, [[maybe_unused]] std::uint16_t* bins) const {
        if constexpr (sizeof(Sample) == 1) return EqualizeBinsWide(row, g_.width, layout_, tables_.view, bins);
        return false;
    }
    bool MapRowWide([[maybe_unused]] Sample* row, [[maybe_unused]] const EqualizeBlend& blend) const {
        if constexpr (sizeof(Sample) == 1) return EqualizeMapRowWide(row, g_.width, layout_, tables_.view, blend);
        return false;
    }

    // The curves of tile row `ty`: tilesX x bins entries.
    void TileRowCurves(std::int32_t ty, double clipLimit, float* curves) const {
        const auto bins = static_cast<std::size_t>(tables_.bins);
        std::vector<std::uint32_t> counts(static_cast<std::size_t>(g_.tilesX) * bins, 0);
        std::vector<std::uint16_t> rowBins(static_cast<std::size_t>(g_.width));
        for (std::int32_t y = ty * g_.tileHeight; y < (ty + 1) * g_.tileHeight; ++y) {
            Bins(Row(Geometry::Reflect(y, g_.height)), rowBins.data());
            // Each tile's columns; those past the last reflected back.
            for (std::int32_t tx = 0; tx < g_.tilesX; ++tx) {
                std::uint32_t* h = counts.data() + static_cast<std::size_t>(tx) * bins;
                const std::int32_t first = tx * g_.tileWidth, end = first + g_.tileWidth;
                const std::int32_t inside = std::min(end, g_.width);
                for (std::int32_t x = first; x < inside; ++x) ++h[rowBins[static_cast<std::size_t>(x)]];
                for (std::int32_t x = inside; x < end; ++x) {
                    ++h[rowBins[static_cast<std::size_t>(Geometry::Reflect(x, g_.width))]];
                }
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
    // it.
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
        for (std::int32_t y = first; y < end; ++y) {
            const double t = (y + 0.5) / g_.tileHeight - 0.5;
            const std::int32_t t1 = static_cast<std::int32_t>(std::floor(t));
            const EqualizeBlend blend{
                curves.data() + static_cast<std::size_t>(std::max(t1, 0)) * g_.tilesX * bins,
                curves.data() + static_cast<std::size_t>(std::min(t1 + 1, g_.tilesY - 1)) * g_.tilesX * bins,
                float(t - t1),
                left.data(),
                right.data(),
                across.data()};
            Sample* row = WritableRow(y);
            if (!(kFastForms && MapRowWide(row, blend))) EqualizeMapRow(row, g_.width, layout_, tables_.view, blend);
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
