#include "cli/manual/command_facts.h"

#include <memory>
#include <sstream>

#include "cli/help_format.h"

namespace zuzuviz::cli {
namespace {

// "-o,--output" into its names.
std::vector<std::string> Names(const std::string& joined) {
    std::vector<std::string> names;
    std::istringstream parts(joined);
    std::string name;
    while (std::getline(parts, name, ',')) {
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

CommandFacts Facts(const CLI::App& app, const std::string& name, const std::string& description) {
    const auto formatter = std::dynamic_pointer_cast<ToolHelpFormatter>(app.get_formatter());
    CommandFacts facts;
    facts.name = name;
    facts.description = description;
    facts.footer = app.get_footer();
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_group().empty()) continue;  // hidden from --help
        OptionFacts entry;
        entry.names = option->get_positional() ? std::vector<std::string>{option->get_name(true)}
                                               : Names(option->get_name(false, true));
        std::string label = formatter->make_option_opts(option);
        if (!label.empty() && label.front() == ' ') label.erase(0, 1);
        entry.label = label;
        entry.description = formatter->Describe(option);
        entry.required = option->get_required();
        (option->get_positional() ? facts.positionals : facts.options).push_back(entry);
    }
    return facts;
}

}  // namespace

std::vector<CommandFacts> ReadCommandFacts(CommandLine& line) {
    CLI::App& app = line.App();
    std::vector<CommandFacts> commands{Facts(app, app.get_name(), app.get_description())};
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        commands.push_back(Facts(*command, command->get_name(), command->get_description()));
    }
    return commands;
}

}  // namespace zuzuviz::cli
