// Applying curves in row stripes, and the road that counts, builds and
// applies in one call.
#include <memory>

#include "toolbox/kept_tables.h"
#include "toolbox/luminance_pass.h"
#include "toolbox/pass_threads.h"
#include "toolbox/stripes.h"
#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

constexpr std::uint64_t kRampMappingMinimum = 1u << 18;

template <typename Sample>
tone::SampleRows<Sample> StripeRows(const zuzuviz_image& image, std::int32_t first, std::int32_t end) {
    auto* base = static_cast<unsigned char*>(image.pixels);
    tone::SampleRows<Sample> rows;
    rows.first = reinterpret_cast<Sample*>(base + static_cast<std::ptrdiff_t>(first) * image.stride);
    rows.stride = image.stride;
    rows.width = image.width;
    rows.height = end - first;
    return rows;
}

template <typename Sample>
const Sample* TableOf(const zuzuviz_curves& curves, int t);
template <>
const std::uint8_t* TableOf<std::uint8_t>(const zuzuviz_curves& curves, int t) {
    return curves.bytes[static_cast<std::size_t>(t)].data();
}
template <>
const std::uint16_t* TableOf<std::uint16_t>(const zuzuviz_curves& curves, int t) {
    return curves.values[static_cast<std::size_t>(t)].data();
}

template <typename Sample>
zuzuviz_status ApplyTyped(const zuzuviz_image& image, const ImageFacts& facts, const zuzuviz_curves& curves,
                          int allowed) {
    const auto pixels = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
    if (curves.mode == ZUZUVIZ_LUMINANCE) {
        // Arithmetic on every pixel: as many threads as counting takes.
        const int threads = CountThreads(pixels, allowed);
        const LuminanceCurves luminance{{curves.values[0].data(), curves.values[1].data(), curves.values[2].data()},
                                        curves.values[kCombined].data(),
                                        curves.options.strength};
        return RunStripes(image.height, threads, [&](std::int32_t first, std::int32_t end, int) {
            MapLuminance(StripeRows<Sample>(image, first, end), facts.layout, luminance);
            return ZUZUVIZ_OK;
        });
    }
    const Sample* const tables[3] = {TableOf<Sample>(curves, 0), TableOf<Sample>(curves, 1),
                                     TableOf<Sample>(curves, 2)};
    const int threads = ApplyThreads(pixels, allowed);
    if constexpr (sizeof(Sample) == 2) {
        // Checking that the curves are ramps reads all 65,536 levels of
        // each, which only a picture far larger than the tables repays.
        tone::SampleRamps ramps;
        if (pixels >= kRampMappingMinimum &&
            tone::FindSampleRamps(facts.layout, tables, curves.black.data(), curves.white.data(), &ramps)) {
            return RunStripes(image.height, threads, [&](std::int32_t first, std::int32_t end, int) {
                tone::MapSamplesByRamps(StripeRows<Sample>(image, first, end), facts.layout, ramps, tables);
                return ZUZUVIZ_OK;
            });
        }
    }
    TablesLease kept(static_cast<std::size_t>(StripeCount(image.height, threads)));
    return RunStripes(image.height, threads, [&](std::int32_t first, std::int32_t end, int index) {
        tone::MapSamples(StripeRows<Sample>(image, first, end), facts.layout, tables,
                         kept[static_cast<std::size_t>(index)].scratch);
        return ZUZUVIZ_OK;
    });
}

zuzuviz_status Apply(const zuzuviz_image& image, const zuzuviz_curves& curves, int threads) {
    ImageFacts facts;
    zuzuviz_status status = CheckImage(&image, &facts);
    if (status != ZUZUVIZ_OK) return status;
    status = CheckThreads(threads);
    if (status != ZUZUVIZ_OK) return status;
    if (facts.bits != curves.bits) return ZUZUVIZ_ERR_DEPTH_MISMATCH;
    return facts.bits == 8 ? ApplyTyped<std::uint8_t>(image, facts, curves, threads)
                           : ApplyTyped<std::uint16_t>(image, facts, curves, threads);
}

zuzuviz_curves* Analyse(const zuzuviz_image& image, const zuzuviz_options& options, zuzuviz_status* status) {
    ImageFacts facts;
    *status = CheckImage(&image, &facts);
    if (*status != ZUZUVIZ_OK) return nullptr;
    // Counted into a histogram kept on this thread from call to call (2 MB
    // at 16 bits, whose fresh pages cost a small picture more than its
    // passes) and cleared after each.
    thread_local zuzuviz_histogram kept[2];
    zuzuviz_histogram& histogram = kept[facts.bits == 16 ? 1 : 0];
    if (histogram.counts[0].empty()) {
        for (auto& channel : histogram.counts) channel.assign(static_cast<std::size_t>(LevelsOf(facts.bits)), 0);
        histogram.bits = facts.bits;
        histogram.levels = LevelsOf(facts.bits);
    }
    struct Cleared {
        zuzuviz_histogram& histogram;
        ~Cleared() { ClearHistogram(histogram); }
    } cleared{histogram};
    *status = CountInto(histogram, image, options);
    if (*status != ZUZUVIZ_OK) return nullptr;
    return CurvesFromHistogram(histogram, options, status);
}

bool IsIdentity(const zuzuviz_curves& curves) {
    if (curves.mode == ZUZUVIZ_LUMINANCE) return curves.options.strength == 0.0;
    for (int t = 0; t < 3; ++t) {
        const std::vector<std::uint16_t>& table = curves.values[static_cast<std::size_t>(t)];
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i] != i) return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace zuzuviz::toolbox_impl

using namespace zuzuviz::toolbox_impl;

extern "C" {

ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_analyse(const zuzuviz_image* image, const zuzuviz_options* options,
                                                    zuzuviz_status* status) {
    return GuardedMake<zuzuviz_curves>(status, [&](zuzuviz_curves** made) {
        if (image == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
        zuzuviz_options chosen;
        const zuzuviz_status read = ReadOptions(options, &chosen);
        if (read != ZUZUVIZ_OK) return read;
        zuzuviz_status result = ZUZUVIZ_OK;
        *made = Analyse(*image, chosen, &result);
        return result;
    });
}

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_apply(zuzuviz_image* image, const zuzuviz_curves* curves, int threads) {
    if (image == nullptr || curves == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    return Guarded([&] { return Apply(*image, *curves, threads); });
}

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_enhance(zuzuviz_image* image, const zuzuviz_options* options) {
    if (image == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    return Guarded([&] {
        zuzuviz_options chosen;
        const zuzuviz_status read = ReadOptions(options, &chosen);
        if (read != ZUZUVIZ_OK) return read;
        zuzuviz_status status = ZUZUVIZ_OK;
        std::unique_ptr<zuzuviz_curves> curves(Analyse(*image, chosen, &status));
        if (status != ZUZUVIZ_OK) return status;
        return Apply(*image, *curves, chosen.threads);
    });
}

ZUZUVIZ_TOOLBOX_API void zuzuviz_curves_free(zuzuviz_curves* curves) { delete curves; }

ZUZUVIZ_TOOLBOX_API int zuzuviz_curves_bits(const zuzuviz_curves* curves) {
    return curves == nullptr ? 0 : curves->bits;
}

ZUZUVIZ_TOOLBOX_API size_t zuzuviz_curves_levels(const zuzuviz_curves* curves) {
    return curves == nullptr ? 0 : static_cast<size_t>(curves->levels);
}

ZUZUVIZ_TOOLBOX_API zuzuviz_mode zuzuviz_curves_mode(const zuzuviz_curves* curves) {
    return curves == nullptr ? ZUZUVIZ_PER_CHANNEL : curves->mode;
}

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_points(const zuzuviz_curves* curves, int channel, int32_t* black,
                                                         int32_t* white) {
    if (curves == nullptr || black == nullptr || white == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    if (channel < 0 || channel > kCombined) return ZUZUVIZ_ERR_CHANNEL;
    *black = curves->black[static_cast<std::size_t>(channel)];
    *white = curves->white[static_cast<std::size_t>(channel)];
    return ZUZUVIZ_OK;
}

ZUZUVIZ_TOOLBOX_API const uint8_t* zuzuviz_curves_table8(const zuzuviz_curves* curves, int channel) {
    if (curves == nullptr || curves->bits != 8 || channel < 0 || channel > kCombined) return nullptr;
    const std::vector<std::uint8_t>& table = curves->bytes[static_cast<std::size_t>(channel)];
    return table.empty() ? nullptr : table.data();
}

ZUZUVIZ_TOOLBOX_API const uint16_t* zuzuviz_curves_table16(const zuzuviz_curves* curves, int channel) {
    if (curves == nullptr || curves->bits != 16 || channel < 0 || channel > kCombined) return nullptr;
    const std::vector<std::uint16_t>& table = curves->values[static_cast<std::size_t>(channel)];
    return table.empty() ? nullptr : table.data();
}

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_options(const zuzuviz_curves* curves, zuzuviz_options* options) {
    if (curves == nullptr || options == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    return WriteOptions(curves->options, options);
}

ZUZUVIZ_TOOLBOX_API uint64_t zuzuviz_curves_pixels(const zuzuviz_curves* curves) {
    return curves == nullptr ? 0 : curves->pixels;
}

ZUZUVIZ_TOOLBOX_API int zuzuviz_curves_is_identity(const zuzuviz_curves* curves) {
    return curves != nullptr && IsIdentity(*curves) ? 1 : 0;
}

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_point_shares(const zuzuviz_curves* curves, int channel,
                                                               double* black_share, double* white_share) {
    if (curves == nullptr || black_share == nullptr || white_share == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    if (channel < 0 || channel > kCombined) return ZUZUVIZ_ERR_CHANNEL;
    *black_share = curves->blackShare[static_cast<std::size_t>(channel)];
    *white_share = curves->whiteShare[static_cast<std::size_t>(channel)];
    return ZUZUVIZ_OK;
}

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_gains(const zuzuviz_curves* curves, double gains[3]) {
    if (curves == nullptr || gains == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    for (std::size_t c = 0; c < 3; ++c) gains[c] = curves->gains[c];
    return ZUZUVIZ_OK;
}

}  // extern "C"
