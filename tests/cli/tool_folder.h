// A folder of a test's own and the built zuzuviz executable run in it
// through the shell, its exit status and output kept.  ZUZUVIZ_TOOL_PATH
// names the executable.
#ifndef ZUZUVIZ_TESTS_CLI_TOOL_FOLDER_H
#define ZUZUVIZ_TESTS_CLI_TOOL_FOLDER_H

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "tests/support/peer_programs.h"

namespace zuzuviz::testing {

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ToolFolderTest : public ::testing::Test {
  protected:
    // The folder is named `prefix` and the test's name, under gtest's temporary folder.
    explicit ToolFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::path(::testing::TempDir()) / (prefix_ + info->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }

    // Runs the tool in the test's folder.
    ToolRun Zuzuviz(const std::string& arguments) { return Shell(ShellQuoted(ZUZUVIZ_TOOL_PATH) + " " + arguments); }

    // Runs a shell command in the test's folder.
    ToolRun Shell(const std::string& line) {
        const std::string command =
            "cd " + ShellQuoted(folder_.string()) + " && " + line + " > stdout.txt 2> stderr.txt";
        const int status = std::system(command.c_str());
        ToolRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = Slurp(folder_ / "stdout.txt");
        run.err = Slurp(folder_ / "stderr.txt");
        std::filesystem::remove(folder_ / "stdout.txt");
        std::filesystem::remove(folder_ / "stderr.txt");
        return run;
    }

    std::filesystem::path Path(const std::string& name) const { return folder_ / name; }

    std::filesystem::path folder_;

  private:
    std::string prefix_;
};

}  // namespace zuzuviz::testing

#endif
