#include "cli/sheets/channels_alike.h"

namespace zuzuviz::cli {

bool ChannelsAlike(const Histogram& histogram) {
    return histogram[kRed] == histogram[kGreen] && histogram[kGreen] == histogram[kBlue];
}

bool ChannelsAlike(const Curves& curves) { return curves[kRed] == curves[kGreen] && curves[kGreen] == curves[kBlue]; }

}  // namespace zuzuviz::cli
