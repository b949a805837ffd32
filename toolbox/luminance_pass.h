// The luminance mode's own per-pixel loop: the colour curves, then each
// pixel scaled so that its luminance follows the combined curve, with the
// gain bounded (see ZUZUVIZ_LUMINANCE in toolbox.h for the arithmetic).
#ifndef ZUZUVIZ_TOOLBOX_LUMINANCE_PASS_H
#define ZUZUVIZ_TOOLBOX_LUMINANCE_PASS_H

#include <cstdint>

#include "tone/sample_passes.h"

namespace zuzuviz::toolbox_impl {

// Tables of 65,536 entries; 8-bit samples are widened x 257 on the way in
// and rounded back (x + 128) / 257 on the way out.
struct LuminanceCurves {
    const std::uint16_t* colour[3];
    const std::uint16_t* combined;
    double strength;  // per cent
};

// How much wider (largest channel less smallest, 16-bit units) a pixel's
// colours may spread than the combined curve alone spreads them: 25 levels.
constexpr std::uint64_t kLuminanceSpreadAllowance = 25 * 257;

void MapLuminance(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                  const LuminanceCurves& curves);
void MapLuminance(const tone::SampleRows<std::uint16_t>& rows, const tone::SampleLayout& layout,
                  const LuminanceCurves& curves);

// The plain loop of the documented arithmetic, one pixel at a time, which
// the fast forms above match sample for sample.
void MapLuminanceReference(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                           const LuminanceCurves& curves);
void MapLuminanceReference(const tone::SampleRows<std::uint16_t>& rows, const tone::SampleLayout& layout,
                           const LuminanceCurves& curves);

}  // namespace zuzuviz::toolbox_impl

#endif
