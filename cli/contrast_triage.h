// Which pictures `enhance` leaves alone when asked to sort a batch: the
// library's low-contrast test, and the black-to-white range that suits
// photographs.  The range is read from the histogram the stretch itself
// uses, so that the rule and the stretch never disagree.
#ifndef ZUZUVIZ_CLI_CONTRAST_TRIAGE_H
#define ZUZUVIZ_CLI_CONTRAST_TRIAGE_H

#include <cstdint>
#include <optional>
#include <string>

#include "cli/operations.h"
#include "tone/tone_levels.h"

namespace zuzuviz::cli {

// The range the stretch at `level` would spread over 0..255: its white
// point minus its black point on the three channels counted together, or
// with `perChannel` the smallest of the three channels' ranges.  Negative
// where the points cross (a histogram too thin for the clip).
int BlackToWhiteRange(ToneLevels& levels, std::uint16_t level, bool perChannel);

// Why a counted picture is to be left untouched under the triage options
// of `settings`, as the note the batch prints; none when it is to be
// enhanced.
std::optional<std::string> TriageNote(ToneLevels& levels, const EnhanceSettings& settings);

}  // namespace zuzuviz::cli

#endif
