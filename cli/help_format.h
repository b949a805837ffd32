// How the tool's --help shows options: each value by its label alone (a
// check's own description never joins it), "..." after a list, the
// default and the options it excludes (in the order they were declared)
// at the end of the description, and descriptions wrapped to the
// terminal's customary width.
#ifndef ZUZUVIZ_CLI_HELP_FORMAT_H
#define ZUZUVIZ_CLI_HELP_FORMAT_H

#include <CLI/CLI.hpp>

#include <map>
#include <string>

namespace zuzuviz::cli {

class ToolHelpFormatter : public CLI::Formatter {
  public:
    ToolHelpFormatter();
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
    std::string make_description(const CLI::App* app) const override;
    std::string make_subcommand(const CLI::App* command) const override;
    // An option's description as --help gives it, before wrapping.
    std::string Describe(const CLI::Option* option) const;

    // Options are listed in the order they were noted (PrepareHelp notes
    // them as they were declared).
    void NoteDeclared(const CLI::Option* option);

  private:
    std::size_t DeclaredAt(const CLI::Option* option) const;
    std::map<const CLI::Option*, std::size_t> declared_;
};

// Gives `app` and its commands the formatter and takes the checks'
// descriptions out of the labels.  Call it once every option is added.
void PrepareHelp(CLI::App& app);

// A command's help footer: "Examples:" and `examples`, then the exit
// statuses.
std::string Footer(const std::string& examples);

// `text` broken into lines of at most `width` characters at spaces (a
// longer word stands on a line of its own); line breaks in it are kept.
std::string WrapText(const std::string& text, std::size_t width);

}  // namespace zuzuviz::cli

#endif
