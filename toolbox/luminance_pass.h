// The luminance mode's own per-pixel loop: the colour curves, then each
// pixel scaled so that its luminance follows the combined curve (see
// ZUZUVIZ_LUMINANCE in toolbox.h for the arithmetic).
#ifndef ZUZUVIZ_TOOLBOX_LUMINANCE_PASS_H
#define ZUZUVIZ_TOOLBOX_LUMINANCE_PASS_H

#include <cstdint>

#include "tone/sample_passes.h"

namespace zuzuviz::toolbox {

template <typename Sample>
struct LuminanceCurves {
    const Sample* colour[3];
    const Sample* combined;
    std::uint32_t top;
    double strength;  // per cent
};

void MapLuminance(const tone::SampleRows<std::uint8_t>& rows, const tone::SampleLayout& layout,
                  const LuminanceCurves<std::uint8_t>& curves);
void MapLuminance(const tone::SampleRows<std::uint16_t>& rows, const tone::SampleLayout& layout,
                  const LuminanceCurves<std::uint16_t>& curves);

}  // namespace zuzuviz::toolbox

#endif
