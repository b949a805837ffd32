// The two per-pixel loops of the tone code: counting a row into the
// histogram and rewriting a row through the curves.  Each has a plain
// reference form, kept beside the fast one and checked against it; building
// with ZUZUVIZ_REFERENCE_PIXEL_PASSES makes the library use the plain forms.
#ifndef ZUZUVIZ_TONE_PIXEL_PASSES_H
#define ZUZUVIZ_TONE_PIXEL_PASSES_H

#include <cstdint>

namespace zuzuviz::detail {

// How an image lays out a pixel: the step to the next one and the byte
// offsets of its three colour channels.
struct PixelLayout {
    std::int16_t step;
    std::int16_t red;
    std::int16_t green;
    std::int16_t blue;

    bool IsPackedBgr() const { return step == 3 && red == 2 && green == 1 && blue == 0; }
};

// Counts rows into private sub-histograms, so that runs of equal bytes do
// not stall on one counter, and folds them into a counts table at the end.
class HistogramCounter {
  public:
    explicit HistogramCounter(PixelLayout layout);

    void CountRow(const std::uint8_t* first, std::int32_t width);
    // Adds the counted bytes to counts[level][Red, Green, Blue] and their sum
    // to counts[level][Combined], wrapping as 32-bit counters do.
    void AddTo(std::int32_t counts[256][4]) const;

  private:
    static constexpr int kLanes = 2;
    PixelLayout layout_;
    std::uint32_t lanes_[kLanes][3][256];
};

// The plain loop: six counter increments a pixel, straight into the table.
void CountRowReference(const std::uint8_t* first, std::int32_t width, PixelLayout layout, std::int32_t counts[256][4]);

// The three curve columns, each contiguous, split once per pass.
struct ChannelCurves {
    std::uint8_t red[256];
    std::uint8_t green[256];
    std::uint8_t blue[256];
    // All three columns alike (the combined stretch): one lookup serves
    // every channel byte.
    bool shared;

    explicit ChannelCurves(const std::uint8_t table[256][3]);
};

// Takes the wide form when the processor has it and the layout suits it,
// else the portable one.
void MapRow(std::uint8_t* first, std::int32_t width, PixelLayout layout, const ChannelCurves& curves);
// Word loads and stores, four packed pixels at a time.
void MapRowPortable(std::uint8_t* first, std::int32_t width, PixelLayout layout, const ChannelCurves& curves);
// 64 bytes at a time through the byte permutes (tone/byte_lookup.h), for
// layouts of 1 to 4 bytes whose three channels lie at distinct offsets;
// false, with the row untouched, for any other layout.  Callers check
// HasWideByteLookup() first.
bool MapRowWide(std::uint8_t* first, std::int32_t width, PixelLayout layout, const ChannelCurves& curves);

// The plain loop: red, then green, then blue of each pixel, in place.
void MapRowReference(std::uint8_t* first, std::int32_t width, PixelLayout layout, const std::uint8_t table[256][3]);

}  // namespace zuzuviz::detail

#endif
