// One row of adaptive equalisation's two passes (its pixels' lightness
// bins, and their new colours from the four tile curves around them), in a
// plain loop for every depth and layout and in a wide form for 8-bit
// colour rows, which gives the same bytes: the same single-precision steps
// in the same order, 16 pixels at a time.
#ifndef ZUZUVIZ_TOOLBOX_EQUALIZE_ROWS_H
#define ZUZUVIZ_TOOLBOX_EQUALIZE_ROWS_H

#include <cstddef>
#include <cstdint>

#include "tone/sample_passes.h"

namespace zuzuviz::toolbox_impl {

constexpr std::int32_t kEqualizeLinearSteps = 65536;  // linear light, quantised for the tables
constexpr int kEqualizeFineSteps = 16;                // steps of a lightness bin in the inverse table

// The conversions, as tables; binOf and encoded hold one entry more than
// their 65,536, so that a 32-bit read of the last stays inside.
struct EqualizeTables {
    const float* linear;           // sample -> linear light 0..1
    const std::uint16_t* binOf;    // luminance x 65535 -> lightness bin
    const float* luminanceOfFine;  // lightness in 1/16 bins -> luminance
    const std::uint16_t* encoded;  // linear x 65535 -> sample
};

// Where each pixel of a row reads the tile curves: the curves of the tile
// row above and below it with its share `down` of the lower, and per column
// the offsets of the curves left and right of it with the share `across`.
struct EqualizeBlend {
    const float* upper;
    const float* lower;
    float down;
    const std::int32_t* left;
    const std::int32_t* right;
    const float* across;
};

template <typename Sample>
void EqualizeBins(const Sample* row, std::int32_t width, const tone::SampleLayout& layout, const EqualizeTables& tables,
                  std::uint16_t* bins);
template <typename Sample>
void EqualizeMapRow(Sample* row, std::int32_t width, const tone::SampleLayout& layout, const EqualizeTables& tables,
                    const EqualizeBlend& blend);

// The wide forms; false (and nothing done) where the processor lacks
// AVX-512 or the row is not 8-bit colour.
bool EqualizeBinsWide(const std::uint8_t* row, std::int32_t width, const tone::SampleLayout& layout,
                      const EqualizeTables& tables, std::uint16_t* bins);
bool EqualizeMapRowWide(std::uint8_t* row, std::int32_t width, const tone::SampleLayout& layout,
                        const EqualizeTables& tables, const EqualizeBlend& blend);

}  // namespace zuzuviz::toolbox_impl

#endif
