// The tool's pictures as the toolbox and the sheets take them: a view
// without a copy for the toolbox, an 8-bit RGB copy to show, histograms
// folded to 256 levels, and the toolbox's statuses as the tool's messages.
#ifndef ZUZUVIZ_CLI_TONE_TOOLBOX_PICTURE_H
#define ZUZUVIZ_CLI_TONE_TOOLBOX_PICTURE_H

#include <zuzuviz/toolbox.h>
#include <zuzuviz/toolbox.hpp>

#include <optional>
#include <string>

#include "cli/sheets/sheet_data.h"
#include "codecs/picture.h"
#include "files/messages.h"

namespace zuzuviz::cli {

// Spreads a grey + alpha picture to RGBA in place (it shows and is
// written the same), for the page and the reports, which work on three
// colour channels; others are left as they are.  An error when the copy
// cannot be made.
std::optional<files::ToolError> MakeToolboxReady(codecs::Picture& picture);

// The picture's samples where they lie: grey, grey + alpha, RGB or RGBA at
// 8 or 16 bits.  The view is good until the picture's next Allocate.
// Counting never writes through it, so a const picture may be viewed for
// zuzuviz_histogram_count.
zuzuviz_image ToolboxImage(codecs::Picture& picture);
zuzuviz_image ToolboxImage(const codecs::Picture& picture);

// A new histogram of `bits` (8 or 16), or null with the error.
toolbox::Histogram NewHistogram(int bits, files::ToolError* error);

// "8 x 6", for messages.
std::string PictureSize(const codecs::Picture& picture);

// The tool's message for a toolbox status other than ZUZUVIZ_OK; `what`
// names the step ("the analysis").
files::ToolError ToolboxError(zuzuviz_status status, const char* what);

// The picture counted by the toolbox with `options` (its region, mask and
// alpha rule), at the picture's depth.
std::optional<files::ToolError> CountPicture(const codecs::Picture& picture, const zuzuviz_options& options,
                                             toolbox::Histogram& histogram);

// A histogram's red, green and blue counters on 256 levels (a 16-bit one
// folded, level >> 8).
Histogram FoldedHistogram(const zuzuviz_histogram& histogram);

// The points and curves on the 0..255 scale, as a sheet or a page shows
// them: one pair for all channels in combined and luminance modes (whose
// curves are then the combined curve: luminance is no per-channel lookup,
// so the combined curve is what shows its shape), a pair per channel
// otherwise.  16-bit points and curves are brought to 8 bits by rounding.
StretchPoints ShownPoints(const zuzuviz_curves& curves);
Curves ShownCurves(const zuzuviz_curves& curves);

// An 8-bit RGB copy of the picture, to show: 16 bits reduced to nearest,
// grey spread, alpha left out.
std::optional<files::ToolError> ShownCopy(const codecs::Picture& picture, codecs::Picture& shown);

// A view of an 8-bit RGB picture for the sheets.
PictureView ViewOf(const codecs::Picture& shown);

}  // namespace zuzuviz::cli

#endif
