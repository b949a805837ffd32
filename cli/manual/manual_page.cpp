#include "cli/manual/manual_page.h"

#include <cctype>
#include <sstream>

namespace zuzuviz::cli {
namespace {

bool IsTool(const CommandFacts& command, const CommandFacts& tool) { return &command == &tool; }

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// "-o, --output FILE" in bold names and an italic value.
std::string OptionHeading(const OptionFacts& option, bool positional) {
    std::string heading;
    for (const std::string& name : option.names) {
        if (!heading.empty()) heading += ", ";
        heading += (positional ? "\\fI" : "\\fB") + RoffText(name) + "\\fR";
    }
    if (!option.label.empty()) heading += " \\fI" + RoffText(option.label) + "\\fR";
    return heading;
}

// A description's paragraphs, one roff text line each with breaks between.
std::string Paragraphs(const std::string& text) {
    std::istringstream lines(text);
    std::string line, out;
    while (std::getline(lines, line)) {
        if (!out.empty()) out += ".br\n";
        out += RoffText(line) + "\n";
    }
    return out;
}

std::string Synopsis(const CommandFacts& command, const CommandFacts& tool) {
    std::string synopsis = ".B zuzuviz";
    if (!IsTool(command, tool)) synopsis += " " + RoffText(command.name);
    synopsis += "\n[\\fIOPTIONS\\fR]";
    if (IsTool(command, tool)) synopsis += " \\fICOMMAND\\fR [\\fIOPTIONS\\fR]";
    for (const OptionFacts& positional : command.positionals) {
        const bool many =
            positional.label.size() > 3 && positional.label.compare(positional.label.size() - 3, 3, "...") == 0;
        const std::string word = "\\fI" + RoffText(positional.names.front()) + "\\fR" + (many ? "..." : "");
        synopsis += positional.required ? " " + word : " [" + word + "]";
    }
    return synopsis + "\n";
}

void OptionList(std::ostringstream& page, const char* heading, const std::vector<OptionFacts>& options,
                bool positional) {
    if (options.empty()) return;
    page << ".SH " << heading << "\n";
    for (const OptionFacts& option : options) {
        page << ".TP\n" << OptionHeading(option, positional) << "\n" << Paragraphs(option.description);
    }
}

// The footer as --help ends: "Heading:" lines start sections; indented
// lines are either an entry ("  130  interrupted ...", continued on lines
// indented further) or kept as they stand (command lines); other lines are
// paragraphs.
void Footer(std::ostringstream& page, const std::string& footer) {
    std::istringstream lines(footer);
    std::string line;
    bool verbatim = false;
    auto endVerbatim = [&] {
        if (verbatim) page << ".EE\n";
        verbatim = false;
    };
    while (std::getline(lines, line)) {
        if (line.empty()) {
            endVerbatim();
            continue;
        }
        if (line[0] != ' ' && line.back() == ':') {
            endVerbatim();
            page << ".SH " << RoffText(Upper(line.substr(0, line.size() - 1))) << "\n";
            continue;
        }
        if (line[0] != ' ') {
            endVerbatim();
            page << ".PP\n" << RoffText(line) << "\n";
            continue;
        }
        const std::size_t start = line.find_first_not_of(' ');
        const std::size_t gap = line.find("  ", start);
        const bool entry = start == 2 && gap != std::string::npos && gap - start <= 4;
        const bool continuation = start > 2 && !verbatim;
        if (entry) {
            endVerbatim();
            const std::size_t text = line.find_first_not_of(' ', gap);
            page << ".TP\n.B " << RoffText(line.substr(start, gap - start)) << "\n"
                 << RoffText(line.substr(text)) << "\n";
        } else if (continuation) {
            page << RoffText(line.substr(start)) << "\n";
        } else {
            if (!verbatim) page << ".PP\n.EX\n";
            verbatim = true;
            page << RoffText(line.substr(2)) << "\n";
        }
    }
    endVerbatim();
}

}  // namespace

std::string RoffText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string ManualPageName(const CommandFacts& command, const CommandFacts& tool) {
    return IsTool(command, tool) ? tool.name + ".1" : tool.name + "-" + command.name + ".1";
}

std::string ManualPage(const CommandFacts& command, const std::vector<CommandFacts>& commands,
                       const ManualEdition& edition) {
    const CommandFacts& tool = commands.front();
    const bool isTool = IsTool(command, tool);
    const std::string title = isTool ? tool.name : tool.name + "-" + command.name;
    std::ostringstream page;
    page << ".\\\" Made by the build from zuzuviz's command line, as --help shows it: do not edit.\n"
         << ".TH " << RoffText(Upper(title)) << " 1 " << RoffText(edition.date) << " \"zuzuviz "
         << RoffText(edition.version)
         << "\" \"zuzuviz manual\"\n"
         // Option and command names are not to be broken at a hyphen.
         << ".nh\n";
    // The tool's description begins with what it does, up to the colon.
    std::string what = command.description.substr(0, command.description.find(':'));
    if (isTool && what.rfind(tool.name + " ", 0) == 0) what.erase(0, tool.name.size() + 1);
    page << ".SH NAME\n" << RoffText(title) << " \\- " << RoffText(what) << "\n";
    page << ".SH SYNOPSIS\n" << Synopsis(command, tool);
    page << ".SH DESCRIPTION\n" << Paragraphs(command.description);
    if (isTool) {
        page
            << ".PP\nEach command has a manual page of its own, \\fBzuzuviz\\-\\fR\\fICOMMAND\\fR(1), listed under SEE "
               "ALSO.\n";
        page << ".SH COMMANDS\n";
        for (std::size_t i = 1; i < commands.size(); ++i) {
            page << ".TP\n\\fB" << RoffText(commands[i].name) << "\\fR\n" << Paragraphs(commands[i].description);
        }
    }
    OptionList(page, "ARGUMENTS", command.positionals, true);
    OptionList(page, "OPTIONS", command.options, false);
    Footer(page, command.footer);
    page << ".SH SEE ALSO\n";
    if (isTool) {
        for (std::size_t i = 1; i < commands.size(); ++i) {
            page << "\\fB" << RoffText(tool.name + "-" + commands[i].name) << "\\fR(1)"
                 << (i + 1 < commands.size() ? ",\n" : "\n");
        }
    } else {
        page << "\\fB" << RoffText(tool.name) << "\\fR(1)\n";
    }
    return page.str();
}

}  // namespace zuzuviz::cli
