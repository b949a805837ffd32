/*
 * Runs the script's `probe` through the shell with each candidate interpreter in turn and returns
 * the first that exits with 0, so order is preference.
 */
#include "tests/cli/peer_python.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace zuzuviz::testing {

std::string ShellQuoted(const std::string& text) { return "'" + text + "'"; }

std::string FindPeerPython(const std::string& script) {
    std::vector<std::string> candidates;
    if (const char* chosen = std::getenv("ZUZUVIZ_PEER_PYTHON")) candidates.push_back(chosen);
    candidates.push_back("/usr/bin/python3");
    candidates.push_back("python3");
    for (const std::string& candidate : candidates) {
        // A bare name such as python3 skips this test, since the shell looks it up on PATH.
        if (candidate.find('/') != std::string::npos && !std::filesystem::exists(candidate)) continue;
        const std::string probe = ShellQuoted(candidate) + " " + ShellQuoted(script) + " probe >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return candidate;
    }
    return std::string();
}

}  // namespace zuzuviz::testing
