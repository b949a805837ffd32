// Whether red, green and blue hold the same numbers: such channels are
// drawn once, in kAllChannelsColour, rather than three times over.
#ifndef ZUZUVIZ_CLI_SHEETS_CHANNELS_ALIKE_H
#define ZUZUVIZ_CLI_SHEETS_CHANNELS_ALIKE_H

#include "cli/sheets/sheet_data.h"

namespace zuzuviz::cli {

bool ChannelsAlike(const Histogram& histogram);
bool ChannelsAlike(const Curves& curves);

}  // namespace zuzuviz::cli

#endif
