// The fast forms behind CountSamples and MapSamples, each usable on its own
// so that every one of them can be checked against the reference forms on
// any processor; the entry points in sample_passes.cpp choose among them.
#ifndef ZUZUVIZ_TONE_SAMPLE_PASS_FORMS_H
#define ZUZUVIZ_TONE_SAMPLE_PASS_FORMS_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "tone/pass_scratch_tables.h"
#include "tone/sample_passes.h"

namespace zuzuviz::tone::forms {

// Row y of a block of rows, and of its mask.
template <typename Sample>
Sample* RowAt(const SampleRows<Sample>& rows, std::int32_t y) {
    using Byte = std::conditional_t<std::is_const_v<Sample>, const unsigned char, unsigned char>;
    return reinterpret_cast<Sample*>(reinterpret_cast<Byte*>(rows.first) +
                                     static_cast<std::ptrdiff_t>(y) * rows.stride);
}

inline const std::uint8_t* MaskRowAt(const CountFilter& filter, std::int32_t y) {
    return filter.mask == nullptr ? nullptr : filter.mask + static_cast<std::ptrdiff_t>(y) * filter.maskStride;
}

// Counting into private sub-histograms of 32-bit counters (small blocks,
// where a pair table would cost more to empty than it saves).
std::uint64_t CountSamplesInLanes(const SampleRows<const std::uint8_t>& rows, const SampleLayout& layout,
                                  const CountFilter& filter, Histogram8& counts);
// Counting two samples with one increment: the bytes of two channels of a
// pixel (or one sample of two neighbouring grey pixels) index one table of
// 65,536 counters, whose row and column sums are the two histograms.
std::uint64_t CountSamplesInPairs(const SampleRows<const std::uint8_t>& rows, const SampleLayout& layout,
                                  const CountFilter& filter, Histogram8& counts, PassScratch::Tables& tables);
// 16-bit samples into byte counters with carries (an eighth of the cache
// of the histograms' own 64-bit counters), added to the histograms at the
// end.
std::uint64_t CountSamplesInByteCounters(const SampleRows<const std::uint16_t>& rows, const SampleLayout& layout,
                                         const CountFilter& filter, const Histogram16& counts,
                                         PassScratch::Tables& tables);

// Mapping through one table per byte offset of a pixel, the curves of
// channels that share an offset composed in red, green, blue order.
void MapSamplesByOffset(const SampleRows<std::uint8_t>& rows, const SampleLayout& layout,
                        const std::uint8_t* const curves[3]);
// The same, two neighbouring bytes at a time through 16-bit tables.
void MapSamplesInPairs(const SampleRows<std::uint8_t>& rows, const SampleLayout& layout,
                       const std::uint8_t* const curves[3], PassScratch::Tables& tables);
// The same, 64 bytes at a time through the byte permutes; only where
// detail::HasWideByteLookup() says so.
void MapSamplesWide(const SampleRows<std::uint8_t>& rows, const SampleLayout& layout,
                    const std::uint8_t* const curves[3]);

}  // namespace zuzuviz::tone::forms

#endif
