// The tool's bash completion script, from its command line: the commands,
// each command's options, and for an option's value the files, folders or
// choices its --help label names.
#ifndef ZUZUVIZ_CLI_MANUAL_BASH_COMPLETION_H
#define ZUZUVIZ_CLI_MANUAL_BASH_COMPLETION_H

#include <string>
#include <vector>

#include "cli/manual/command_facts.h"

namespace zuzuviz::cli {

// `commands` as ReadCommandFacts gives them: the tool first.
std::string BashCompletion(const std::vector<CommandFacts>& commands);

}  // namespace zuzuviz::cli

#endif
