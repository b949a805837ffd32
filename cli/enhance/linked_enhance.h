// enhance --linked: one histogram counted over every input and one set of
// curves for all of them, so that a roll of scans or the frames of a
// time-lapse keep one look.  The first pass decodes and counts each input
// (in parallel, each worker into its own histogram, summed at the end:
// integer sums, so the order cannot change them); the second decodes each
// again and applies the curves.  An input that fails in the first pass is
// reported there and left out of both.  All inputs must have one depth:
// 8- and 16-bit pictures together are refused before anything is written.
#ifndef ZUZUVIZ_CLI_ENHANCE_LINKED_ENHANCE_H
#define ZUZUVIZ_CLI_ENHANCE_LINKED_ENHANCE_H

#include <iosfwd>

#include "cli/batch/file_batch.h"
#include "cli/enhance/enhance.h"

namespace zuzuviz::cli {

// Returns the exit status.
int RunLinkedEnhance(const FileSettings& files, const EnhanceSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace zuzuviz::cli

#endif
