// Writes the tool's manual pages and bash completion from its command line,
// at build time:
//   zuzuviz_manual VERSION DATE FOLDER
// writes FOLDER/man1/zuzuviz.1, FOLDER/man1/zuzuviz-COMMAND.1 ... and
// FOLDER/zuzuviz.bash.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/command_line.h"
#include "cli/manual/bash_completion.h"
#include "cli/manual/command_facts.h"
#include "cli/manual/manual_page.h"

namespace {

bool Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) std::cerr << "zuzuviz_manual: " << path.string() << ": cannot write\n";
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: zuzuviz_manual VERSION DATE FOLDER\n";
        return 2;
    }
    const zuzuviz::cli::ManualEdition edition{argv[1], argv[2]};
    const std::filesystem::path folder = argv[3];
    std::error_code error;
    // A page of a command that is gone must not stay behind.
    std::filesystem::remove_all(folder / "man1", error);
    std::filesystem::create_directories(folder / "man1", error);
    if (error) {
        std::cerr << "zuzuviz_manual: " << folder.string() << ": " << error.message() << "\n";
        return 1;
    }
    zuzuviz::cli::CommandLine line;
    const std::vector<zuzuviz::cli::CommandFacts> commands = zuzuviz::cli::ReadCommandFacts(line);
    bool written = true;
    for (const zuzuviz::cli::CommandFacts& command : commands) {
        written = Write(folder / "man1" / zuzuviz::cli::ManualPageName(command, commands.front()),
                        zuzuviz::cli::ManualPage(command, commands, edition)) &&
                  written;
    }
    written = Write(folder / "zuzuviz.bash", zuzuviz::cli::BashCompletion(commands)) && written;
    return written ? 0 : 1;
}
