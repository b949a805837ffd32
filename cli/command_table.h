// The tool's commands, one factory each, defined in the command's own
// room; command_table.cpp lists them in the order --help shows them.
#ifndef ZUZUVIZ_CLI_COMMAND_TABLE_H
#define ZUZUVIZ_CLI_COMMAND_TABLE_H

#include <cstddef>
#include <memory>

#include "cli/command.h"

namespace zuzuviz::cli {

using CommandFactory = std::unique_ptr<Command> (*)();

std::unique_ptr<Command> MakeEnhanceCommand();    // enhance/enhance_command.cpp
std::unique_ptr<Command> MakeLevelsCommand();     // levels/levels_command.cpp
std::unique_ptr<Command> MakeMidtonesCommand();   // midtones/midtones_command.cpp
std::unique_ptr<Command> MakeEqualizeCommand();   // equalize/equalize_command.cpp
std::unique_ptr<Command> MakeStatsCommand();      // stats/stats_command.cpp
std::unique_ptr<Command> MakeReportCommand();     // report/report_command.cpp
std::unique_ptr<Command> MakeServeCommand();      // serve/serve_command.cpp
std::unique_ptr<Command> MakeRotateCommand();     // geometry/rotate.cpp
std::unique_ptr<Command> MakeFlipCommand();       // geometry/flip.cpp
std::unique_ptr<Command> MakeFlopCommand();       // geometry/flop.cpp
std::unique_ptr<Command> MakeInvertCommand();     // geometry/invert.cpp
std::unique_ptr<Command> MakeResampleCommand();   // geometry/resample.cpp
std::unique_ptr<Command> MakeThumbnailCommand();  // geometry/thumbnail.cpp
std::unique_ptr<Command> MakeDemoCommand();       // demo/demo_command.cpp

// The table: every command, in the order --help lists them.
extern const CommandFactory kCommandTable[];
extern const std::size_t kCommandCount;

}  // namespace zuzuviz::cli

#endif
