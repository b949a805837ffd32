// Fitting a picture into a box with its aspect ratio kept.
#ifndef ZUZUVIZ_IMAGE_FIT_TO_BOX_H
#define ZUZUVIZ_IMAGE_FIT_TO_BOX_H

#include <cstdint>

namespace zuzuviz {

// The size of a width x height picture fitted into a boxWidth x boxHeight
// box: both sides divided by the larger of width / boxWidth and
// height / boxHeight, in double precision, and truncated toward zero.  The
// fit never exceeds the box, and a side may come out one pixel short of it
// (9 x 9 into 7 x 7 gives 6 x 6) or 0 for a thin picture.  False, with the
// outputs untouched, when the fit is no number (a 0 x 0 picture) or a side
// does not fit in 32 bits (boxes with a negative side).
bool FitWithAspect(std::int32_t width, std::int32_t height, std::int32_t boxWidth, std::int32_t boxHeight,
                   std::int32_t* fittedWidth, std::int32_t* fittedHeight);

}  // namespace zuzuviz

#endif
