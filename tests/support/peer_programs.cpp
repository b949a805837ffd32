#include "tests/support/peer_programs.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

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

const PeerScript& PeerScript::For(const std::string& script, const std::string& needs) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<PeerScript>> found;
    const std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<PeerScript>& peer = found[script];
    if (!peer) peer.reset(new PeerScript(script, needs));
    return *peer;
}

PeerScript::PeerScript(const std::string& script, const std::string& needs)
    : script_(script), python_(FindPeerPython(script)) {
    if (python_.empty()) {
        reason_ = "no Python with " + needs +
                  " found (tried ZUZUVIZ_PEER_PYTHON, /usr/bin/python3, python3): scripts/install-deps peers";
    }
}

std::string PeerScript::Command(const std::string& arguments) const {
    return ShellQuoted(python_) + " " + ShellQuoted(script_) + " " + arguments;
}

bool PeerScript::Run(const std::string& arguments) const { return std::system(Command(arguments).c_str()) == 0; }

}  // namespace zuzuviz::testing
