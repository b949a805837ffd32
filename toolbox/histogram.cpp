// Histograms: counting pictures in stripes on several threads, summing,
// and building from arrays.
#include <algorithm>
#include <memory>

#include "toolbox/borders.h"
#include "toolbox/colour_cube.h"
#include "toolbox/kept_tables.h"
#include "toolbox/pass_threads.h"
#include "toolbox/stripes.h"
#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

constexpr int kColours = 3;

zuzuviz_histogram* NewHistogram(int bits) {
    auto histogram = std::make_unique<zuzuviz_histogram>();
    histogram->bits = bits;
    histogram->levels = LevelsOf(bits);
    for (auto& channel : histogram->counts) channel.assign(static_cast<std::size_t>(histogram->levels), 0);
    return histogram.release();
}

// One stripe's rows of the counting window, and its mask rows.
template <typename Sample>
tone::SampleRows<const Sample> StripeRows(const zuzuviz_image& image, const ImageFacts& facts,
                                          const zuzuviz_rect& window, std::int32_t first, std::int32_t end) {
    const auto* base = static_cast<const unsigned char*>(image.pixels);
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(window.y) + first;
    const std::ptrdiff_t column = static_cast<std::ptrdiff_t>(window.x) * facts.layout.samplesPerPixel *
                                  static_cast<std::ptrdiff_t>(facts.bytesPerSample);
    tone::SampleRows<const Sample> rows;
    rows.first = reinterpret_cast<const Sample*>(base + row * image.stride + column);
    rows.stride = image.stride;
    rows.width = window.width;
    rows.height = end - first;
    return rows;
}

tone::CountFilter StripeFilter(const zuzuviz_options& options, const zuzuviz_image& image, const ImageFacts& facts,
                               const zuzuviz_rect& window, std::int32_t first) {
    tone::CountFilter filter;
    filter.skipTransparent = options.count_transparent == 0 && facts.layout.alpha >= 0;
    if (options.mask != nullptr) {
        const std::ptrdiff_t stride = options.mask_stride == 0 ? image.width : options.mask_stride;
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(window.y) + first;
        filter.mask = options.mask + row * stride + window.x;
        filter.maskStride = stride;
    }
    return filter;
}

// A stripe's counters in its kept tables, and the histogram's own.
tone::Histogram8& StripeCounts(StripeTables& tables, std::uint8_t) { return tables.counts8; }
tone::Histogram16 StripeCounts(StripeTables& tables, std::uint16_t) { return tables.Counts16(); }

tone::Histogram16 HistogramCounts(zuzuviz_histogram& histogram) {
    return tone::Histogram16{{histogram.counts[0].data(), histogram.counts[1].data(), histogram.counts[2].data()}};
}

// Adds levels [first, end) of every stripe's counters to the histogram and
// clears them, so that the tables go back to the shelf zero.
void SumStripes(zuzuviz_histogram& histogram, TablesLease& tables, std::size_t stripes, std::size_t first,
                std::size_t end) {
    for (std::size_t s = 0; s < stripes; ++s) {
        for (int c = 0; c < kColours; ++c) {
            std::uint64_t* sum = histogram.counts[static_cast<std::size_t>(c)].data();
            std::uint64_t* counts =
                histogram.bits == 8 ? tables[s].counts8[c] : tables[s].counts16[static_cast<std::size_t>(c)].data();
            if (counts == nullptr) continue;  // a stripe that failed before it had counters
            for (std::size_t level = first; level < end; ++level) {
                sum[level] += counts[level];
                counts[level] = 0;
            }
        }
    }
}

// One stripe counts straight into the histogram.  Several count into
// tables of their own (kept from call to call), summed once all are done,
// so the sums cannot depend on the number of threads; at 16 bits the
// levels are summed on the stripes' threads too.
template <typename Sample>
zuzuviz_status CountStriped(zuzuviz_histogram& histogram, const zuzuviz_image& image, const ImageFacts& facts,
                            const zuzuviz_options& options, const zuzuviz_rect& window) {
    const int threads = CountThreads(
        static_cast<std::uint64_t>(window.width) * static_cast<std::uint64_t>(window.height), options.threads);
    const auto stripes = static_cast<std::size_t>(StripeCount(window.height, threads));
    TablesLease tables(stripes);
    if (stripes == 1) {
        const auto rows = StripeRows<Sample>(image, facts, window, 0, window.height);
        const auto filter = StripeFilter(options, image, facts, window, 0);
        if constexpr (sizeof(Sample) == 1) {
            tone::Histogram8& sums = tables[0].counts8;
            histogram.pixels += tone::CountSamples(rows, facts.layout, filter, sums, tables[0].scratch);
            SumStripes(histogram, tables, 1, 0, 256);
        } else {
            histogram.pixels +=
                tone::CountSamples(rows, facts.layout, filter, HistogramCounts(histogram), tables[0].scratch);
        }
        return ZUZUVIZ_OK;
    }
    std::vector<std::uint64_t> counted(stripes, 0);
    zuzuviz_status status = RunStripes(window.height, threads, [&](std::int32_t first, std::int32_t end, int index) {
        StripeTables& own = tables[static_cast<std::size_t>(index)];
        counted[static_cast<std::size_t>(index)] = tone::CountSamples(
            StripeRows<Sample>(image, facts, window, first, end), facts.layout,
            StripeFilter(options, image, facts, window, first), StripeCounts(own, Sample{}), own.scratch);
        return ZUZUVIZ_OK;
    });
    const auto levels = static_cast<std::size_t>(histogram.levels);
    if (status == ZUZUVIZ_OK) {
        status = RunStripes(static_cast<std::int32_t>(levels / 256), threads,
                            [&](std::int32_t first, std::int32_t end, int) {
                                SumStripes(histogram, tables, stripes, static_cast<std::size_t>(first) * 256,
                                           static_cast<std::size_t>(end) * 256);
                                return ZUZUVIZ_OK;
                            });
    }
    if (status != ZUZUVIZ_OK) {
        // Whatever a stripe counted before the failure is cleared off its
        // table (the histogram is a copy the caller drops).
        SumStripes(histogram, tables, stripes, 0, levels);
        return status;
    }
    for (std::uint64_t pixels : counted) histogram.pixels += pixels;
    return ZUZUVIZ_OK;
}

void SumCombined(zuzuviz_histogram& histogram) {
    for (std::size_t level = 0; level < histogram.counts[kCombined].size(); ++level) {
        histogram.counts[kCombined][level] =
            histogram.counts[0][level] + histogram.counts[1][level] + histogram.counts[2][level];
    }
}

}  // namespace

zuzuviz_status CountInto(zuzuviz_histogram& histogram, const zuzuviz_image& image, const zuzuviz_options& options) {
    ImageFacts facts;
    zuzuviz_status status = CheckImage(&image, &facts);
    if (status != ZUZUVIZ_OK) return status;
    status = CheckOptions(options);
    if (status != ZUZUVIZ_OK) return status;
    if (facts.bits != histogram.bits) return ZUZUVIZ_ERR_DEPTH_MISMATCH;
    zuzuviz_rect window;
    status = CheckCountingWindow(options, image, &window);
    if (status != ZUZUVIZ_OK) return status;
    if (options.detect_borders != 0) window = WithoutBorders(window, FindBorders(image, facts, window));
    const bool firstCount = histogram.pixels == 0;
    const auto count = [&](zuzuviz_histogram& into) {
        zuzuviz_status counted = facts.bits == 8 ? CountStriped<std::uint8_t>(into, image, facts, options, window)
                                                 : CountStriped<std::uint16_t>(into, image, facts, options, window);
        if (counted != ZUZUVIZ_OK) return counted;
        // The colours go on being counted only while every count kept them.
        if (options.white_balance != ZUZUVIZ_WHITE_BALANCE_NONE && (firstCount || !into.cube.empty())) {
            counted = CountCube(into.cube, image, facts, options, window);
            if (counted != ZUZUVIZ_OK) return counted;
        } else {
            into.cube.clear();
        }
        SumCombined(into);
        return ZUZUVIZ_OK;
    };
    // A failure leaves the histogram as it was: one with nothing counted
    // yet (every count zero) is counted in place and cleared again, any
    // other into a copy (2 MB at 16 bits).
    if (firstCount && histogram.cube.empty()) {
        try {
            status = count(histogram);
        } catch (...) {
            ClearHistogram(histogram);
            throw;
        }
        if (status != ZUZUVIZ_OK) ClearHistogram(histogram);
        return status;
    }
    zuzuviz_histogram sum = histogram;
    status = count(sum);
    if (status != ZUZUVIZ_OK) return status;
    histogram = std::move(sum);
    return ZUZUVIZ_OK;
}

void ClearHistogram(zuzuviz_histogram& histogram) {
    for (std::vector<std::uint64_t>& channel : histogram.counts) std::fill(channel.begin(), channel.end(), 0);
    histogram.cube.clear();
    histogram.pixels = 0;
}

}  // namespace zuzuviz::toolbox_impl

using namespace zuzuviz::toolbox_impl;

extern "C" {

ZUZUVIZ_TOOLBOX_API zuzuviz_histogram* zuzuviz_histogram_new(int bits, zuzuviz_status* status) {
    return GuardedMake<zuzuviz_histogram>(status, [&](zuzuviz_histogram** made) {
        if (bits != 8 && bits != 16) return ZUZUVIZ_ERR_BITS;
        *made = NewHistogram(bits);
        return ZUZUVIZ_OK;
    });
}

ZUZUVIZ_TOOLBOX_API void zuzuviz_histogram_free(zuzuviz_histogram* histogram) { delete histogram; }

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_histogram_count(zuzuviz_histogram* histogram, const zuzuviz_image* image,
                                                           const zuzuviz_options* options) {
    if (histogram == nullptr || image == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    return Guarded([&] {
        zuzuviz_options chosen;
        const zuzuviz_status read = ReadOptions(options, &chosen);
        if (read != ZUZUVIZ_OK) return read;
        return CountInto(*histogram, *image, chosen);
    });
}

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_histogram_add(zuzuviz_histogram* histogram, const zuzuviz_histogram* other) {
    if (histogram == nullptr || other == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    if (histogram->bits != other->bits) return ZUZUVIZ_ERR_DEPTH_MISMATCH;
    for (std::size_t c = 0; c < histogram->counts.size(); ++c) {
        for (std::size_t level = 0; level < histogram->counts[c].size(); ++level) {
            histogram->counts[c][level] += other->counts[c][level];
        }
    }
    // The colours stay only while both sides have them (or one side is empty).
    if (!other->cube.empty() && histogram->cube.size() == other->cube.size()) {
        for (std::size_t i = 0; i < histogram->cube.size(); ++i) histogram->cube[i] += other->cube[i];
    } else if (!other->cube.empty() && histogram->pixels == 0) {
        histogram->cube = other->cube;
    } else if (other->pixels != 0) {
        histogram->cube.clear();
    }
    histogram->pixels += other->pixels;
    return ZUZUVIZ_OK;
}

ZUZUVIZ_TOOLBOX_API zuzuviz_histogram* zuzuviz_histogram_from_counts(const uint64_t* red, const uint64_t* green,
                                                                     const uint64_t* blue, size_t levels,
                                                                     zuzuviz_status* status) {
    return GuardedMake<zuzuviz_histogram>(status, [&](zuzuviz_histogram** made) {
        if (red == nullptr || green == nullptr || blue == nullptr) {
            return ZUZUVIZ_ERR_NULL_ARGUMENT;
        }
        if (levels != 256 && levels != 65536) return ZUZUVIZ_ERR_HISTOGRAM;
        const uint64_t* channels[3] = {red, green, blue};
        std::uint64_t totals[3] = {0, 0, 0};
        for (int c = 0; c < kColours; ++c) {
            for (std::size_t level = 0; level < levels; ++level) {
                // A total past 2^60 (tripled, past 2^62) would wrap the searches' sums.
                if (channels[c][level] > (UINT64_C(1) << 60) - totals[c]) {
                    return ZUZUVIZ_ERR_HISTOGRAM;
                }
                totals[c] += channels[c][level];
            }
        }
        if (totals[0] != totals[1] || totals[1] != totals[2]) return ZUZUVIZ_ERR_HISTOGRAM;
        std::unique_ptr<zuzuviz_histogram> histogram(NewHistogram(levels == 256 ? 8 : 16));
        for (int c = 0; c < kColours; ++c) {
            histogram->counts[c].assign(channels[c], channels[c] + levels);
        }
        histogram->pixels = totals[0];
        SumCombined(*histogram);
        *made = histogram.release();
        return ZUZUVIZ_OK;
    });
}

ZUZUVIZ_TOOLBOX_API zuzuviz_histogram* zuzuviz_histogram_fold(const zuzuviz_histogram* histogram,
                                                              zuzuviz_status* status) {
    return GuardedMake<zuzuviz_histogram>(status, [&](zuzuviz_histogram** made) {
        if (histogram == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
        std::unique_ptr<zuzuviz_histogram> folded(NewHistogram(8));
        const unsigned shift = histogram->bits == 16 ? 8u : 0u;
        for (std::size_t c = 0; c < folded->counts.size(); ++c) {
            for (std::size_t level = 0; level < histogram->counts[c].size(); ++level) {
                folded->counts[c][level >> shift] += histogram->counts[c][level];
            }
        }
        folded->pixels = histogram->pixels;
        // The cube's cells are the same at both depths.
        folded->cube = histogram->cube;
        *made = folded.release();
        return ZUZUVIZ_OK;
    });
}

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_histogram_share(const zuzuviz_histogram* histogram, int channel,
                                                           int32_t level, double* share) {
    if (histogram == nullptr || share == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    if (channel < 0 || channel > kCombined) return ZUZUVIZ_ERR_CHANNEL;
    if (level < 0 || level >= histogram->levels) return ZUZUVIZ_ERR_LEVELS;
    const double samples = static_cast<double>(histogram->pixels) * (channel == kCombined ? 3.0 : 1.0);
    const double held =
        static_cast<double>(histogram->counts[static_cast<std::size_t>(channel)][static_cast<std::size_t>(level)]);
    *share = samples > 0 ? held / samples : 0.0;
    return ZUZUVIZ_OK;
}

ZUZUVIZ_TOOLBOX_API int zuzuviz_histogram_bits(const zuzuviz_histogram* histogram) {
    return histogram == nullptr ? 0 : histogram->bits;
}

ZUZUVIZ_TOOLBOX_API size_t zuzuviz_histogram_levels(const zuzuviz_histogram* histogram) {
    return histogram == nullptr ? 0 : static_cast<size_t>(histogram->levels);
}

ZUZUVIZ_TOOLBOX_API uint64_t zuzuviz_histogram_pixels(const zuzuviz_histogram* histogram) {
    return histogram == nullptr ? 0 : histogram->pixels;
}

ZUZUVIZ_TOOLBOX_API const uint64_t* zuzuviz_histogram_counts(const zuzuviz_histogram* histogram, int channel) {
    if (histogram == nullptr || channel < 0 || channel > kCombined) return nullptr;
    return histogram->counts[static_cast<std::size_t>(channel)].data();
}

}  // extern "C"
