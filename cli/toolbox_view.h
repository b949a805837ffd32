// The tone toolbox's view of the tool's pictures: a zuzuviz_image over a
// Picture's own samples (grey, grey + alpha, RGB and RGBA at 8 and 16
// bits, all of which the toolbox reads as they lie), and the tool's
// message for a status the toolbox answers.
#ifndef ZUZUVIZ_CLI_TOOLBOX_VIEW_H
#define ZUZUVIZ_CLI_TOOLBOX_VIEW_H

#include <zuzuviz/toolbox.h>
#include <zuzuviz/toolbox.hpp>

#include <string>

#include "cli/tool_messages.h"
#include "codecs/picture.h"

namespace zuzuviz::cli {

using toolbox::Curves;
using toolbox::Histogram;

// The layout of the picture's samples.
zuzuviz_layout ToolboxLayout(const codecs::Picture& picture);

// The picture's rows as they are, top row first.  The view is only as
// good as the picture's buffer: it must not outlive the next Allocate.
// Counting never writes through it, so a const picture may be viewed for
// zuzuviz_histogram_count.
zuzuviz_image ToolboxImage(codecs::Picture& picture);
zuzuviz_image ToolboxImage(const codecs::Picture& picture);

// "8 x 6" for messages.
std::string PictureSize(const codecs::Picture& picture);

// The tool's words for a status other than ZUZUVIZ_OK.
ToolError ToolboxError(zuzuviz_status status);

// A new histogram of `bits` (8 or 16), or null with the error.
Histogram NewHistogram(int bits, ToolError* error);

}  // namespace zuzuviz::cli

#endif
