// The Python interpreter that runs a peer script of the tests: the first
// of ZUZUVIZ_PEER_PYTHON, Debian's /usr/bin/python3 (where python3-pil and
// python3-tifffile install) and the python3 on PATH for which
// `SCRIPT probe` succeeds.
#ifndef ZUZUVIZ_TESTS_CLI_PEER_PYTHON_H
#define ZUZUVIZ_TESTS_CLI_PEER_PYTHON_H

#include <string>

namespace zuzuviz::testing {

// Empty when none of them can run the script.
std::string FindPeerPython(const std::string& script);

// The text in single quotes, for a shell command line.
std::string ShellQuoted(const std::string& text);

}  // namespace zuzuviz::testing

#endif
