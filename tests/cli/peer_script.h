// A Python that can import Pillow, to run one of the tests' peer scripts:
// ZUZUVIZ_PEER_PYTHON when set, else Debian's /usr/bin/python3, else the
// python3 on the path.  Suites skip their peer checks when none is found.
#ifndef ZUZUVIZ_TESTS_CLI_PEER_SCRIPT_H
#define ZUZUVIZ_TESTS_CLI_PEER_SCRIPT_H

#include <string>

namespace zuzuviz::testing {

class PeerScript {
public:
    // The first Python for which `script probe` succeeds; found once per
    // script.
    static const PeerScript& For(const std::string& script);

    bool available() const { return !python_.empty(); }
    const std::string& reason() const { return reason_; }
    // The script's exit status for `arguments` (already quoted), or -1 when
    // it did not exit normally.
    int Run(const std::string& arguments) const;

private:
    explicit PeerScript(std::string script);
    std::string script_;
    std::string python_;
    std::string reason_;
};

// `text` in single quotes for the shell (the tests' paths hold none).
std::string Quoted(const std::string& text);

}  // namespace zuzuviz::testing

#endif
