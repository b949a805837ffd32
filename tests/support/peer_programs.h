// Finding the peer programs the tests compare with (Pillow's Python,
// ImageMagick): the first of the program an environment variable names and
// the usual candidates that answers a probe.  Empty when none does, so the
// test can skip with the reason.
#ifndef ZUZUVIZ_TESTS_SUPPORT_PEER_PROGRAMS_H
#define ZUZUVIZ_TESTS_SUPPORT_PEER_PROGRAMS_H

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

}  // namespace zuzuviz::testing

#endif
