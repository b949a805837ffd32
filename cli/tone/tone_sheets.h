// The comparison sheet of a stretch, for `stats --plot` and the demo: the
// picture before and after the curves the toolbox builds at the given
// options, their histograms with the points marked, and the curves, under
// the file's name and the settings in plain words.
#ifndef ZUZUVIZ_CLI_TONE_TONE_SHEETS_H
#define ZUZUVIZ_CLI_TONE_TONE_SHEETS_H

#include <zuzuviz/toolbox.h>

#include <cstdint>
#include <optional>
#include <string>

#include "codecs/picture.h"
#include "files/messages.h"

namespace zuzuviz::cli {

// The toolbox's options for the stretch at a level (1..20): level x 0.1 %
// clipped at each end, the three channels together or each on its own.
// These give the exports' bytes.
zuzuviz_options LevelOptions(std::uint16_t level, bool perChannel);

// The options in plain words, such as "Auto levels, 0.5 % clipped at each
// end, one curve for all channels".
std::string DescribeToneOptions(const zuzuviz_options& options);

// Draws the sheet of `picture` (any depth and layout) at `options` and
// writes it as a PNG file to `path` through the file layer's safe output.  The
// title is `fileName`.  The picture is left as it was.
std::optional<files::ToolError> WriteToneSheet(const codecs::Picture& picture, const std::string& fileName,
                                               const zuzuviz_options& options, const std::string& path,
                                               bool mayReplace);

}  // namespace zuzuviz::cli

#endif
