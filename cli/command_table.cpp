#include "cli/command_table.h"

namespace zuzuviz::cli {

// One command a line.
// clang-format off
const CommandFactory kCommandTable[] = {
    MakeEnhanceCommand,
    MakeLevelsCommand,
    MakeMidtonesCommand,
    MakeEqualizeCommand,
    MakeStatsCommand,
    MakeReportCommand,
    MakeServeCommand,
    MakeRotateCommand,
    MakeFlipCommand,
    MakeFlopCommand,
    MakeInvertCommand,
    MakeResampleCommand,
    MakeThumbnailCommand,
    MakeDemoCommand,
};
// clang-format on
const std::size_t kCommandCount = sizeof kCommandTable / sizeof kCommandTable[0];

}  // namespace zuzuviz::cli
