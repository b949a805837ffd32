// A command that runs one operation on files and takes the files group of
// options alone: flip, flop and invert.
#ifndef ZUZUVIZ_CLI_GEOMETRY_PLAIN_COMMAND_H
#define ZUZUVIZ_CLI_GEOMETRY_PLAIN_COMMAND_H

#include <memory>

#include "cli/batch/operation.h"
#include "cli/command.h"

namespace zuzuviz::cli {

// `examples` are the lines of the help's footer.
std::unique_ptr<Command> MakePlainCommand(const char* name, const char* summary, const char* examples,
                                          OperationResult (*operation)(codecs::Picture&));

}  // namespace zuzuviz::cli

#endif
