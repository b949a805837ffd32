#include "tone/sample_passes.h"

#include "tone/cpu_features.h"
#include "tone/pass_scratch_tables.h"
#include "tone/sample_pass_forms.h"

namespace zuzuviz::tone {
namespace {

using forms::RowAt;

bool Counted(const CountFilter& filter, const SampleLayout& layout, std::int32_t y, std::int32_t x, unsigned alpha) {
    if (filter.mask != nullptr && filter.mask[static_cast<std::ptrdiff_t>(y) * filter.maskStride + x] == 0) {
        return false;
    }
    return !(filter.skipTransparent && layout.alpha >= 0 && alpha == 0);
}

template <typename Sample, typename Counts>
std::uint64_t CountPlain(const SampleRows<const Sample>& rows, const SampleLayout& layout, const CountFilter& filter,
                         Counts&& counter) {
    std::uint64_t counted = 0;
    const std::ptrdiff_t step = layout.samplesPerPixel;
    for (std::int32_t y = 0; y < rows.height; ++y) {
        const Sample* p = RowAt(rows, y);
        for (std::int32_t x = 0; x < rows.width; ++x, p += step) {
            const unsigned alpha = layout.alpha >= 0 ? p[layout.alpha] : 1u;
            if (!Counted(filter, layout, y, x, alpha)) continue;
            counter(p[layout.red], p[layout.green], p[layout.blue]);
            ++counted;
        }
    }
    return counted;
}

template <typename Sample, typename Curve>
void MapPlain(const SampleRows<Sample>& rows, const SampleLayout& layout, const Curve* const curves[3]) {
    const std::ptrdiff_t step = layout.samplesPerPixel;
    const bool grey = layout.IsGrey();
    for (std::int32_t y = 0; y < rows.height; ++y) {
        Sample* p = RowAt(rows, y);
        for (std::int32_t x = 0; x < rows.width; ++x, p += step) {
            p[layout.red] = curves[0][p[layout.red]];
            if (grey) continue;
            p[layout.green] = curves[1][p[layout.green]];
            p[layout.blue] = curves[2][p[layout.blue]];
        }
    }
}

}  // namespace

PassScratch::PassScratch() = default;
PassScratch::~PassScratch() = default;

PassScratch::Tables& PassScratch::tables() {
    if (!tables_) tables_ = std::make_unique<Tables>();
    return *tables_;
}

std::uint64_t CountSamplesReference(const SampleRows<const std::uint8_t>& rows, const SampleLayout& layout,
                                    const CountFilter& filter, Histogram8& counts) {
    return CountPlain(rows, layout, filter, [&](unsigned r, unsigned g, unsigned b) {
        ++counts[0][r];
        ++counts[1][g];
        ++counts[2][b];
    });
}

std::uint64_t CountSamplesReference(const SampleRows<const std::uint16_t>& rows, const SampleLayout& layout,
                                    const CountFilter& filter, const Histogram16& counts) {
    return CountPlain(rows, layout, filter, [&](unsigned r, unsigned g, unsigned b) {
        ++counts.channel[0][r];
        ++counts.channel[1][g];
        ++counts.channel[2][b];
    });
}

void MapSamplesReference(const SampleRows<std::uint8_t>& rows, const SampleLayout& layout,
                         const std::uint8_t* const curves[3]) {
    MapPlain(rows, layout, curves);
}

void MapSamplesReference(const SampleRows<std::uint16_t>& rows, const SampleLayout& layout,
                         const std::uint16_t* const curves[3]) {
    MapPlain(rows, layout, curves);
}

#ifdef ZUZUVIZ_REFERENCE_PIXEL_PASSES

std::uint64_t CountSamples(const SampleRows<const std::uint8_t>& rows, const SampleLayout& layout,
                           const CountFilter& filter, Histogram8& counts, PassScratch&) {
    return CountSamplesReference(rows, layout, filter, counts);
}

std::uint64_t CountSamples(const SampleRows<const std::uint16_t>& rows, const SampleLayout& layout,
                           const CountFilter& filter, const Histogram16& counts, PassScratch&) {
    return CountSamplesReference(rows, layout, filter, counts);
}

void MapSamples(const SampleRows<std::uint8_t>& rows, const SampleLayout& layout, const std::uint8_t* const curves[3],
                PassScratch&) {
    MapSamplesReference(rows, layout, curves);
}

void MapSamples(const SampleRows<std::uint16_t>& rows, const SampleLayout& layout, const std::uint16_t* const curves[3],
                PassScratch&) {
    MapSamplesReference(rows, layout, curves);
}

bool FindSampleRamps(const SampleLayout&, const std::uint16_t* const[3], const std::int32_t[3], const std::int32_t[3],
                     SampleRamps*) {
    return false;
}

void MapSamplesByRamps(const SampleRows<std::uint16_t>& rows, const SampleLayout& layout, const SampleRamps&,
                       const std::uint16_t* const curves[3]) {
    MapSamplesReference(rows, layout, curves);
}

#else

namespace {

// Below these many pixels a block is done without the 64K-entry tables:
// emptying or building them would cost more than they save.
constexpr std::uint64_t kPairCountingMinimum = 1u << 16;
constexpr std::uint64_t kWideCountingMinimum = 1u << 18;
constexpr std::uint64_t kPairMappingMinimum = 1u << 17;

template <typename Sample>
std::uint64_t PixelsIn(const SampleRows<Sample>& rows) {
    if (rows.width <= 0 || rows.height <= 0) return 0;
    return static_cast<std::uint64_t>(rows.width) * static_cast<std::uint64_t>(rows.height);
}

// The same rows walked from the lowest address up.  A pixel's new value
// does not depend on the order the rows are mapped in, and memory read
// upwards is read at full speed (a bottom-up picture walked top row first
// runs at half of it).
template <typename Sample>
SampleRows<Sample> Ascending(const SampleRows<Sample>& rows) {
    if (rows.stride >= 0) return rows;
    SampleRows<Sample> up = rows;
    using Byte = std::conditional_t<std::is_const_v<Sample>, const unsigned char, unsigned char>;
    up.first = reinterpret_cast<Sample*>(reinterpret_cast<Byte*>(rows.first) +
                                         static_cast<std::ptrdiff_t>(rows.height - 1) * rows.stride);
    up.stride = -rows.stride;
    return up;
}

// Counting does not depend on the order either; a mask turns with the rows.
CountFilter AscendingFilter(const CountFilter& filter, std::int32_t height, std::ptrdiff_t stride) {
    if (stride >= 0 || filter.mask == nullptr) return filter;
    CountFilter up = filter;
    up.mask = filter.mask + static_cast<std::ptrdiff_t>(height - 1) * filter.maskStride;
    up.maskStride = -filter.maskStride;
    return up;
}

}  // namespace

std::uint64_t CountSamples(const SampleRows<const std::uint8_t>& given, const SampleLayout& layout,
                           const CountFilter& givenFilter, Histogram8& counts, PassScratch& scratch) {
    const std::uint64_t pixels = PixelsIn(given);
    if (pixels == 0) return 0;
    const SampleRows<const std::uint8_t> rows = Ascending(given);
    const CountFilter filter = AscendingFilter(givenFilter, given.height, given.stride);
    if (pixels < kPairCountingMinimum) return forms::CountSamplesInLanes(rows, layout, filter, counts);
    return forms::CountSamplesInPairs(rows, layout, filter, counts, scratch.tables());
}

std::uint64_t CountSamples(const SampleRows<const std::uint16_t>& given, const SampleLayout& layout,
                           const CountFilter& givenFilter, const Histogram16& counts, PassScratch& scratch) {
    const std::uint64_t pixels = PixelsIn(given);
    if (pixels == 0) return 0;
    const SampleRows<const std::uint16_t> rows = Ascending(given);
    const CountFilter filter = AscendingFilter(givenFilter, given.height, given.stride);
    if (pixels < kWideCountingMinimum) return CountSamplesReference(rows, layout, filter, counts);
    return forms::CountSamplesInByteCounters(rows, layout, filter, counts, scratch.tables());
}

void MapSamples(const SampleRows<std::uint8_t>& given, const SampleLayout& layout, const std::uint8_t* const curves[3],
                PassScratch& scratch) {
    const std::uint64_t pixels = PixelsIn(given);
    if (pixels == 0) return;
    const SampleRows<std::uint8_t> rows = Ascending(given);
    if (detail::HasWideByteLookup()) {
        forms::MapSamplesWide(rows, layout, curves);
    } else if (pixels < kPairMappingMinimum) {
        forms::MapSamplesByOffset(rows, layout, curves);
    } else {
        forms::MapSamplesInPairs(rows, layout, curves, scratch.tables());
    }
}

void MapSamples(const SampleRows<std::uint16_t>& rows, const SampleLayout& layout, const std::uint16_t* const curves[3],
                PassScratch&) {
    if (PixelsIn(rows) == 0) return;
    MapSamplesReference(Ascending(rows), layout, curves);
}

bool FindSampleRamps(const SampleLayout& layout, const std::uint16_t* const curves[3], const std::int32_t low[3],
                     const std::int32_t high[3], SampleRamps* ramps) {
    if (!detail::HasWideRampArithmetic()) return false;
    // Channels that share a sample rewrite it through both their curves in
    // turn, which is no longer a ramp.
    const bool grey = layout.IsGrey();
    if (!grey && (layout.red == layout.green || layout.green == layout.blue || layout.red == layout.blue)) {
        return false;
    }
    const int channels = grey ? 1 : 3;
    SampleRamps found;
    for (int c = 0; c < channels; ++c) {
        if (!detail::FindRampWide(curves[c], low[c], high[c], &found.channel[c])) return false;
    }
    *ramps = found;
    return true;
}

void MapSamplesByRamps(const SampleRows<std::uint16_t>& given, const SampleLayout& layout, const SampleRamps& ramps,
                       const std::uint16_t* const curves[3]) {
    if (PixelsIn(given) == 0) return;
    const SampleRows<std::uint16_t> rows = Ascending(given);
    detail::PixelRamps pixelRamps;
    pixelRamps.step = layout.samplesPerPixel;
    pixelRamps.ramp[layout.red] = &ramps.channel[0];
    if (!layout.IsGrey()) {
        pixelRamps.ramp[layout.green] = &ramps.channel[1];
        pixelRamps.ramp[layout.blue] = &ramps.channel[2];
    }
    for (std::int32_t y = 0; y < rows.height; ++y) {
        std::uint16_t* row = RowAt(rows, y);
        const std::size_t done = detail::MapRampsWide(row, static_cast<std::size_t>(rows.width), pixelRamps);
        // The last few pixels of the row through the tables, which hold the
        // same values.
        SampleRows<std::uint16_t> tail;
        tail.first = row + done * static_cast<std::size_t>(layout.samplesPerPixel);
        tail.stride = rows.stride;
        tail.width = rows.width - static_cast<std::int32_t>(done);
        tail.height = 1;
        MapSamplesReference(tail, layout, curves);
    }
}

#endif

}  // namespace zuzuviz::tone
