// Which pictures `enhance` leaves alone when asked to sort a batch: the
// library's low-contrast test, and the black-to-white range that suits
// photographs.  The range is read from the statistics of the histogram the
// stretch itself counts, so that the rule and the stretch never disagree.
#ifndef ZUZUVIZ_CLI_ENHANCE_CONTRAST_TRIAGE_H
#define ZUZUVIZ_CLI_ENHANCE_CONTRAST_TRIAGE_H

#include <zuzuviz/toolbox.h>

#include <cstdint>
#include <optional>
#include <string>

#include "cli/enhance/enhance.h"

namespace zuzuviz::cli {

// The range the stretch at the statistics' level would spread over
// 0..255: its white point minus its black point on the three channels
// counted together, or with `perChannel` the smallest of the three
// channels' ranges.  Negative where the points cross (a histogram too thin
// for the clip).  16-bit pictures are measured on 256 levels.
int BlackToWhiteRange(const zuzuviz_tone_stats& stats, bool perChannel);

// Whether the settings ask for a triage at all.
bool WantsTriage(const EnhanceSettings& settings);

// Why a counted picture is to be left untouched under the triage options
// of `settings`, as the note the batch prints; none when it is to be
// enhanced.  `stats` are taken at settings.level.
std::optional<std::string> TriageNote(const zuzuviz_tone_stats& stats, const EnhanceSettings& settings);

}  // namespace zuzuviz::cli

#endif
