#include "cli/manual/bash_completion.h"

#include <sstream>

namespace zuzuviz::cli {
namespace {

// Names and choices go into the script as bare words: nothing but these.
bool IsWord(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

std::string Join(const std::vector<std::string>& words, const char* separator) {
    std::string joined;
    for (const std::string& word : words) {
        if (!IsWord(word)) continue;
        if (!joined.empty()) joined += separator;
        joined += word;
    }
    return joined;
}

// What an option's value completes to, from its label: "FILE..." files,
// "DIR" folders, "a|b|c" those words; "" for anything typed freely.
std::string ValueCompletion(const std::string& label) {
    if (label.find("FILE") != std::string::npos) return "files";
    if (label.find("DIR") != std::string::npos) return "folders";
    if (label.find('|') != std::string::npos) {
        std::vector<std::string> choices;
        std::istringstream parts(label);
        std::string choice;
        while (std::getline(parts, choice, '|')) choices.push_back(choice);
        return "words " + Join(choices, " ");
    }
    return "";
}

void CommandCase(std::ostringstream& script, const CommandFacts& command) {
    std::vector<std::string> names;
    std::vector<std::string> files, folders, free;
    std::ostringstream choices;
    for (const OptionFacts& option : command.options) {
        names.insert(names.end(), option.names.begin(), option.names.end());
        if (option.label.empty()) continue;
        const std::string completion = ValueCompletion(option.label);
        if (completion == "files") {
            files.insert(files.end(), option.names.begin(), option.names.end());
        } else if (completion == "folders") {
            folders.insert(folders.end(), option.names.begin(), option.names.end());
        } else if (completion.rfind("words ", 0) == 0) {
            choices << "                " << Join(option.names, "|") << ") _zuzuviz_words \"" << completion.substr(6)
                    << "\"; return ;;\n";
        } else {
            free.insert(free.end(), option.names.begin(), option.names.end());
        }
    }
    script << "        " << command.name << ")\n";
    script << "            case $previous in\n";
    if (!files.empty()) script << "                " << Join(files, "|") << ") _zuzuviz_files; return ;;\n";
    if (!folders.empty()) script << "                " << Join(folders, "|") << ") _zuzuviz_folders; return ;;\n";
    script << choices.str();
    if (!free.empty()) script << "                " << Join(free, "|") << ") return ;;\n";
    script << "            esac\n";
    script << "            options=\"" << Join(names, " ") << "\" ;;\n";
}

}  // namespace

std::string BashCompletion(const std::vector<CommandFacts>& commands) {
    const CommandFacts& tool = commands.front();
    std::vector<std::string> words;
    for (std::size_t i = 1; i < commands.size(); ++i) words.push_back(commands[i].name);
    for (const OptionFacts& option : tool.options) words.insert(words.end(), option.names.begin(), option.names.end());

    std::ostringstream script;
    script << "# bash completion for zuzuviz, made by the build from its command line: do not edit.\n"
              "\n"
              "_zuzuviz_words() { mapfile -t COMPREPLY < <(compgen -W \"$1\" -- \"$current\"); }\n"
              "_zuzuviz_files() { compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "
              "\"$current\"); }\n"
              "_zuzuviz_folders() { compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- "
              "\"$current\"); }\n"
              "\n"
              "_zuzuviz() {\n"
              "    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}\n"
              "    local command='' options='' i\n"
              "    COMPREPLY=()\n"
              "    # The tool's own options take no value: the first other word is the command.\n"
              "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
              "        case ${COMP_WORDS[i]} in\n"
              "            -*) ;;\n"
              "            *) command=${COMP_WORDS[i]}; break ;;\n"
              "        esac\n"
              "    done\n"
              "    if [[ -z $command ]]; then\n"
              "        _zuzuviz_words \""
           << Join(words, " ")
           << "\"\n"
              "        return\n"
              "    fi\n"
              "    case $command in\n";
    for (std::size_t i = 1; i < commands.size(); ++i) CommandCase(script, commands[i]);
    script << "        *) return ;;\n"
              "    esac\n"
              "    if [[ $current == -* ]]; then\n"
              "        _zuzuviz_words \"$options\"\n"
              "    else\n"
              "        _zuzuviz_files\n"
              "    fi\n"
              "}\n"
              "complete -F _zuzuviz zuzuviz\n";
    return script.str();
}

}  // namespace zuzuviz::cli
