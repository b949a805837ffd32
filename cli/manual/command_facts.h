// What --help says of the tool and of each command, read off the command
// line it prints from, for the manual pages and the shell completion.
#ifndef ZUZUVIZ_CLI_MANUAL_COMMAND_FACTS_H
#define ZUZUVIZ_CLI_MANUAL_COMMAND_FACTS_H

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace zuzuviz::cli {

struct OptionFacts {
    std::vector<std::string> names;  // "-o", "--output"; a positional's own name
    std::string label;               // the value as --help shows it ("FILE", "N..."); empty for a flag
    std::string description;         // unwrapped, with its default and exclusions
    bool required = false;
};

struct CommandFacts {
    std::string name;         // "enhance"; "zuzuviz" for the tool itself
    std::string description;  // the tool's description, or the command's summary line
    std::vector<OptionFacts> positionals;
    std::vector<OptionFacts> options;
    std::string footer;  // examples and exit statuses, as --help ends
};

// The tool (first) and each of its commands, in the order --help lists them.
std::vector<CommandFacts> ReadCommandFacts(CommandLine& line);

}  // namespace zuzuviz::cli

#endif
