// Finding the peer programs the tests compare with (Pillow's Python,
// ImageMagick): the first of the program an environment variable names and
// the usual candidates that answers a probe.  Empty when none does, so the
// test can skip with the reason.
#ifndef ZUZUVIZ_TESTS_SUPPORT_PEER_PROGRAMS_H
#define ZUZUVIZ_TESTS_SUPPORT_PEER_PROGRAMS_H

#include <map>
#include <string>
#include <vector>

namespace zuzuviz::testing {

// `probe` follows the candidate on a shell command line; it succeeds when
// the candidate will do.  A candidate with a '/' that does not exist is
// passed over without running it.  `tried`, when given, lists what was
// tried, for the skip message.
std::string FindPeerProgram(const char* variable, std::vector<std::string> candidates, const std::string& probe,
                            std::string* tried = nullptr);

// The Python for which `SCRIPT probe` succeeds: ZUZUVIZ_PEER_PYTHON, then
// Debian's /usr/bin/python3 (where python3-pil and python3-tifffile
// install), then the python3 on PATH.
std::string FindPeerPython(const std::string& script);

// The text in single quotes, for a shell command line.
std::string ShellQuoted(const std::string& text);

// A peer's adaptor script and the Python that runs it (FindPeerPython),
// looked for once per script in a test program, by whichever test asks
// first.  `needs` names what that Python must have, for the skip message.
class PeerScript {
  public:
    static const PeerScript& For(const std::string& script, const std::string& needs);

    bool available() const { return !python_.empty(); }
    // Why it is not: what was looked for, and how to install it.
    const std::string& reason() const { return reason_; }
    // The shell command that runs the script with `arguments` (quoted by
    // the caller).
    std::string Command(const std::string& arguments) const;
    // Runs that command; true when it succeeded.
    bool Run(const std::string& arguments) const;

  private:
    PeerScript(const std::string& script, const std::string& needs);
    std::string script_;
    std::string python_;
    std::string reason_;
};

}  // namespace zuzuviz::testing

#endif
