// Every table of curves as the values it holds, whatever the depth: the C
// API hands out 8-bit tables as bytes, and luminance curves, whose tables
// have 65,536 entries at both depths, have no byte form at 8 bits.  For the
// Python package's Curves.tables; not part of the C API.
#ifndef ZUZUVIZ_TOOLBOX_CURVE_VALUES_H
#define ZUZUVIZ_TOOLBOX_CURVE_VALUES_H

#include <zuzuviz/toolbox.h>

#include <cstddef>
#include <cstdint>

namespace zuzuviz::toolbox_impl {

// The values of table `channel` (0..2, or 3 the combined curve of luminance
// curves), owned by the curves, and their number in `*length`; null (and a
// length of 0) for a table the curves do not have.
const std::uint16_t* CurveValues(const zuzuviz_curves* curves, int channel, std::size_t* length);

}  // namespace zuzuviz::toolbox_impl

#endif
