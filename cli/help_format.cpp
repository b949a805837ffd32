#include "cli/help_format.h"

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "cli/exit_status.h"

namespace zuzuviz::cli {
namespace {

// Labels and descriptions side by side within 80 columns.
constexpr std::size_t kLabelColumns = 26;
constexpr std::size_t kLineColumns = 80;

// The names CLI11 gives values of a type when no label was chosen.
std::string Label(const std::string& typeName) {
    if (typeName == "INT" || typeName == "UINT") return "N";
    if (typeName == "FLOAT") return "NUMBER";
    return typeName;
}

void PrepareCommand(CLI::App& command, const std::shared_ptr<ToolHelpFormatter>& formatter) {
    command.formatter(formatter);
    for (CLI::Option* option : command.get_options()) {
        formatter->NoteDeclared(option);
        // CLI11 reaches a check only by its index and says it ran out of
        // them by throwing.
        for (int index = 0;; ++index) {
            try {
                option->get_validator(index)->description("");
            } catch (const CLI::OptionNotFound&) {
                break;
            }
        }
    }
    for (CLI::App* subcommand : command.get_subcommands([](CLI::App*) { return true; })) {
        PrepareCommand(*subcommand, formatter);
    }
}

}  // namespace

ToolHelpFormatter::ToolHelpFormatter() { column_width(kLabelColumns); }

void ToolHelpFormatter::NoteDeclared(const CLI::Option* option) { declared_.emplace(option, declared_.size()); }

std::size_t ToolHelpFormatter::DeclaredAt(const CLI::Option* option) const {
    const auto found = declared_.find(option);
    return found == declared_.end() ? declared_.size() : found->second;
}

std::string ToolHelpFormatter::make_option_opts(const CLI::Option* option) const {
    if (!option->get_option_text().empty()) return " " + option->get_option_text();
    if (option->get_type_size() == 0 || option->get_type_name().empty()) return std::string();
    std::string text = " " + Label(option->get_type_name());
    if (option->get_expected_max() >= CLI::detail::expected_max_vector_size) text += "...";
    return text;
}

std::string ToolHelpFormatter::make_option_desc(const CLI::Option* option) const {
    return WrapText(Describe(option), kLineColumns - kLabelColumns);
}

std::string ToolHelpFormatter::Describe(const CLI::Option* option) const {
    std::string text = option->get_description();
    if (!option->get_default_str().empty()) text += " (default: " + option->get_default_str() + ")";
    if (!option->get_excludes().empty()) {
        text += " (not with";
        // CLI11 keeps them by address; the help lists them as declared.
        const std::set<CLI::Option*> excluded = option->get_excludes();
        std::vector<const CLI::Option*> excludes(excluded.begin(), excluded.end());
        std::sort(excludes.begin(), excludes.end(),
                  [this](const CLI::Option* a, const CLI::Option* b) { return DeclaredAt(a) < DeclaredAt(b); });
        const char* separator = " ";
        for (const CLI::Option* other : excludes) {
            text += separator + other->get_name();
            separator = ", ";
        }
        text += ")";
    }
    return text;
}

std::string ToolHelpFormatter::make_description(const CLI::App* app) const {
    const std::string description = app->get_description();
    return description.empty() ? std::string() : WrapText(description, kLineColumns) + "\n";
}

std::string ToolHelpFormatter::make_subcommand(const CLI::App* command) const {
    std::ostringstream out;
    CLI::detail::format_help(out, command->get_display_name(true),
                             WrapText(command->get_description(), kLineColumns - kLabelColumns), column_width_);
    return out.str();
}

void PrepareHelp(CLI::App& app) { PrepareCommand(app, std::make_shared<ToolHelpFormatter>()); }

std::string WrapText(const std::string& text, std::size_t width) {
    std::string wrapped;
    std::istringstream paragraphs(text);
    std::string paragraph;
    bool firstParagraph = true;
    while (std::getline(paragraphs, paragraph)) {
        if (!firstParagraph) wrapped += '\n';
        firstParagraph = false;
        std::istringstream words(paragraph);
        std::string word;
        std::size_t lineLength = 0;
        while (words >> word) {
            if (lineLength > 0 && lineLength + 1 + word.size() > width) {
                wrapped += '\n';
                lineLength = 0;
            } else if (lineLength > 0) {
                wrapped += ' ';
                ++lineLength;
            }
            wrapped += word;
            lineLength += word.size();
        }
    }
    return wrapped;
}

std::string Footer(const std::string& examples) { return "Examples:\n" + examples + "\n\n" + kExitStatusHelp; }

}  // namespace zuzuviz::cli
