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

// The forms behind the 8-bit MapLuminance, each usable on its own so that
// tests check every one against the plain loop on any processor.  Both take
// colour layouts at full strength.  The wide one answers false (and leaves
// the rows alone) where the processor lacks AVX-512 or the layout is not
// one it takes; it works each block out in single precision first and
// again in double precision where that cannot vouch for every byte, or
// (kExactOnly) always in double precision.
void MapLuminanceByTables(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                          const LuminanceCurves& curves);
enum class LuminanceSteps { kQuickFirst, kExactOnly };
bool MapLuminanceWide(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                      const LuminanceCurves& curves, LuminanceSteps steps = LuminanceSteps::kQuickFirst);

// The plain loop of the documented arithmetic, one pixel at a time, which
// the fast forms above match sample for sample.
void MapLuminanceReference(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                           const LuminanceCurves& curves);
void MapLuminanceReference(const tone::SampleRows<std::uint16_t>& rows, const tone::SampleLayout& layout,
                           const LuminanceCurves& curves);

}  // namespace zuzuviz::toolbox_impl

#endif
