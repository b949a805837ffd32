// Frame bars at the edges of a counting area (see zuzuviz_find_borders in
// toolbox.h for the rule).
#ifndef ZUZUVIZ_TOOLBOX_BORDERS_H
#define ZUZUVIZ_TOOLBOX_BORDERS_H

#include <zuzuviz/toolbox.h>

#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {

zuzuviz_borders FindBorders(const zuzuviz_image& image, const ImageFacts& facts, const zuzuviz_rect& window);

// The window less its bars.
zuzuviz_rect WithoutBorders(const zuzuviz_rect& window, const zuzuviz_borders& borders);

}  // namespace zuzuviz::toolbox_impl

#endif
