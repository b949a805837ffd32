#include "tests/support/peer_programs.h"

#include <cstdlib>
#include <filesystem>

namespace zuzuviz::testing {

std::string ShellQuoted(const std::string& text) { return "'" + text + "'"; }

std::string FindPeerProgram(const char* variable, std::vector<std::string> candidates, const std::string& probe,
                            std::string* tried) {
    if (const char* chosen = std::getenv(variable)) candidates.insert(candidates.begin(), chosen);
    for (const std::string& candidate : candidates) {
        if (candidate.find('/') != std::string::npos && !std::filesystem::exists(candidate)) continue;
        const std::string command = ShellQuoted(candidate) + " " + probe + " >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) return candidate;
    }
    if (tried != nullptr) {
        *tried = std::string("tried ") + variable;
        for (const std::string& candidate : candidates) *tried += ", " + candidate;
    }
    return std::string();
}

std::string FindPeerPython(const std::string& script) {
    return FindPeerProgram("ZUZUVIZ_PEER_PYTHON", {"/usr/bin/python3", "python3"}, ShellQuoted(script) + " probe");
}

}  // namespace zuzuviz::testing
