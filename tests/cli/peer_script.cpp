/*
 * Finds an interpreter for each peer script once per process, then runs the script with it through
 * the shell. The constructor leaves either python_ or reason_ filled, so a caller checks
 * available() before Run and reports reason() when it skips.
 */
#include "tests/cli/peer_script.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace zuzuviz::testing {

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

const PeerScript& PeerScript::For(const std::string& script) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<PeerScript>> found;
    std::lock_guard<std::mutex> lock(mutex);
    // A new script gets a null entry, which means not probed yet. The lock is held through the
    // probe, so a second thread waits for the result instead of probing again.
    std::unique_ptr<PeerScript>& peer = found[script];
    if (!peer) peer.reset(new PeerScript(script));
    return *peer;
}

PeerScript::PeerScript(std::string script) : script_(std::move(script)) {
    std::vector<std::string> candidates;
    if (const char* chosen = std::getenv("ZUZUVIZ_PEER_PYTHON")) candidates.push_back(chosen);
    candidates.push_back("/usr/bin/python3");  // Debian's, where python3-pil installs
    candidates.push_back("python3");
    for (const std::string& candidate : candidates) {
        if (candidate.find('/') != std::string::npos && !std::filesystem::exists(candidate)) continue;
        const std::string probe = Quoted(candidate) + " " + Quoted(script_) + " probe >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            python_ = candidate;
            return;
        }
    }
    reason_ = "no Python with Pillow found (tried ZUZUVIZ_PEER_PYTHON, /usr/bin/python3, python3); "
              "install Debian's python3-pil with: scripts/install-deps peers";
}

int PeerScript::Run(const std::string& arguments) const {
    // system() returns a wait status, not the exit code, hence the unpacking below.
    const int status = std::system((Quoted(python_) + " " + Quoted(script_) + " " + arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zuzuviz::testing
