// The toolbox's two per-pixel passes over interleaved 8- or 16-bit samples:
// counting the red, green and blue samples of a block of rows into
// histograms, and rewriting them through one curve per channel.
//
// Each has a plain reference form beside it, which the fast form must match
// sample for sample; building with ZUZUVIZ_REFERENCE_PIXEL_PASSES makes the
// fast entry points use the plain forms.  The passes work on the rows they
// are given, so that a caller may split a picture into stripes and run them
// on several threads, each with its own PassScratch.
//
// The exports never come here: their road is ToneLevels's, which allocates
// nothing.
#ifndef ZUZUVIZ_TONE_SAMPLE_PASSES_H
#define ZUZUVIZ_TONE_SAMPLE_PASSES_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tone/ramp_arithmetic.h"

namespace zuzuviz::tone {

// Where the channels of one pixel lie, in samples from its first sample.
// A grey layout has red = green = blue; it is counted into all three
// histograms and mapped once, through the red curve.
struct SampleLayout {
    int samplesPerPixel = 3;  // 1 to 4
    int red = 0;
    int green = 1;
    int blue = 2;
    int alpha = -1;  // -1: no alpha

    bool IsGrey() const { return red == green && green == blue; }
};

// A block of rows: row y starts at `first` + y * `stride` bytes; the stride
// may be negative (bottom-up storage).  Callers have checked that every row
// holds width * samplesPerPixel samples.
template <typename Sample>
struct SampleRows {
    Sample* first = nullptr;
    std::ptrdiff_t stride = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Which pixels count: with a mask, only those under a non-zero mask byte
// (row y of the mask at `mask` + y * `maskStride`, one byte a pixel, the
// same rows as the samples); with skipTransparent, only those whose alpha
// sample is not 0 (layouts with alpha only).
struct CountFilter {
    const std::uint8_t* mask = nullptr;
    std::ptrdiff_t maskStride = 0;
    bool skipTransparent = false;

    bool CountsEveryPixel() const { return mask == nullptr && !skipTransparent; }
};

// Working memory the fast passes keep from call to call (pair tables,
// sub-histograms, split curves), so that a batch does not pay for fresh
// pages at every picture.  One per thread; owned by the caller.  Memory is
// taken the first time a pass needs it and may throw std::bad_alloc: 256 KB
// of pair counters for 8-bit counting, 960 KB of byte counters and carries
// for 16-bit counting, and, where the processor lacks the wide byte lookup,
// 384 KB of pair tables for 8-bit mapping.  Blocks too small to gain from
// them are done without.
class PassScratch {
  public:
    PassScratch();
    ~PassScratch();
    PassScratch(const PassScratch&) = delete;
    PassScratch& operator=(const PassScratch&) = delete;

    struct Tables;
    Tables& tables();

  private:
    std::unique_ptr<Tables> tables_;
};

// Histograms of 256 levels (8-bit samples) and 65,536 levels (16-bit),
// indexed [channel][level] with channel 0 red, 1 green, 2 blue.
using Histogram8 = std::uint64_t[3][256];
struct Histogram16 {
    std::uint64_t* channel[3];  // 65,536 counters each, owned by the caller
};

// Adds the counted pixels of the rows to the histograms and answers how
// many pixels were counted.
std::uint64_t CountSamples(const SampleRows<const std::uint8_t>& rows, const SampleLayout& layout,
                           const CountFilter& filter, Histogram8& counts, PassScratch& scratch);
std::uint64_t CountSamples(const SampleRows<const std::uint16_t>& rows, const SampleLayout& layout,
                           const CountFilter& filter, const Histogram16& counts, PassScratch& scratch);

// Rewrites the red, green and blue samples of every pixel: a sample v of
// channel c becomes curves[c][v] (256 entries a curve for 8-bit samples,
// 65,536 for 16-bit).  Alpha and the bytes past a row's last pixel keep
// their values.
void MapSamples(const SampleRows<std::uint8_t>& rows, const SampleLayout& layout, const std::uint8_t* const curves[3],
                PassScratch& scratch);
void MapSamples(const SampleRows<std::uint16_t>& rows, const SampleLayout& layout, const std::uint16_t* const curves[3],
                PassScratch& scratch);

// 16-bit curves that are two straight ramps each (the shape the toolbox's
// stretches build) can be computed instead of looked up, which is faster
// wherever the levels of a picture spread over more of a table than the
// first-level cache holds.
struct SampleRamps {
    detail::Ramp16 channel[3];
};

// Fills `ramps` and answers true when the processor can do the ramps'
// arithmetic wide and every curve the layout maps is, at every level, the
// two-ramp curve between its channel's points `low` and `high`.
bool FindSampleRamps(const SampleLayout& layout, const std::uint16_t* const curves[3], const std::int32_t low[3],
                     const std::int32_t high[3], SampleRamps* ramps);
// What MapSamples does with `curves`, for curves FindSampleRamps found to
// be `ramps`.
void MapSamplesByRamps(const SampleRows<std::uint16_t>& rows, const SampleLayout& layout, const SampleRamps& ramps,
                       const std::uint16_t* const curves[3]);

// The plain loops, one pixel at a time.
std::uint64_t CountSamplesReference(const SampleRows<const std::uint8_t>& rows, const SampleLayout& layout,
                                    const CountFilter& filter, Histogram8& counts);
std::uint64_t CountSamplesReference(const SampleRows<const std::uint16_t>& rows, const SampleLayout& layout,
                                    const CountFilter& filter, const Histogram16& counts);
void MapSamplesReference(const SampleRows<std::uint8_t>& rows, const SampleLayout& layout,
                         const std::uint8_t* const curves[3]);
void MapSamplesReference(const SampleRows<std::uint16_t>& rows, const SampleLayout& layout,
                         const std::uint16_t* const curves[3]);

}  // namespace zuzuviz::tone

#endif
