// A manual page in roff (man(7)) for the tool or one of its commands, from
// the same text as its --help: zuzuviz.1, zuzuviz-enhance.1 ...
#ifndef ZUZUVIZ_CLI_MANUAL_MANUAL_PAGE_H
#define ZUZUVIZ_CLI_MANUAL_MANUAL_PAGE_H

#include <string>
#include <vector>

#include "cli/manual/command_facts.h"

namespace zuzuviz::cli {

struct ManualEdition {
    std::string version;  // "1.0.0"
    std::string date;     // the release's, "2027-01-02"
};

// The page's file name: "zuzuviz.1", "zuzuviz-enhance.1".
std::string ManualPageName(const CommandFacts& command, const CommandFacts& tool);

// `commands` as ReadCommandFacts gives them: the tool first.  The tool's
// page lists the commands; each command's page points back to it.
std::string ManualPage(const CommandFacts& command, const std::vector<CommandFacts>& commands,
                       const ManualEdition& edition);

// Text for a roff line: backslashes and minus signs escaped, and a line
// that would start with a control character kept as text.
std::string RoffText(const std::string& text);

}  // namespace zuzuviz::cli

#endif
