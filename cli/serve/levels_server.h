// `zuzuviz serve`: the interactive levels page on a local web server.
//
// What keeps it to its user: it listens on 127.0.0.1 only; every request
// must carry the random token of the printed address (as ?token=, the
// X-Zuzuviz-Token header, or the HttpOnly, SameSite=Strict cookie the
// first load sets), compared in constant time; a Host other than
// 127.0.0.1 or localhost at its port (DNS rebinding) or an Origin of
// another site is refused; a request with a query parameter of its own
// or a JSON field the page does not send is refused; pictures are named
// by their place on the command line, never by a path, and are written
// only beside their originals, under fresh names.
#ifndef ZUZUVIZ_CLI_SERVE_LEVELS_SERVER_H
#define ZUZUVIZ_CLI_SERVE_LEVELS_SERVER_H

#include <iosfwd>
#include <string>
#include <vector>

#include "codecs/codec_status.h"

namespace zuzuviz::cli {

struct ServeSettings {
    std::vector<std::string> inputs;
    int port = 0;  // 0: a free port the system picks
    unsigned jobs = 1;
    codecs::DecodeOptions decode;
};

// Loads the pictures, prints the page's address and serves until SIGINT,
// SIGTERM or SIGHUP.  Returns the exit status.
int RunServeCommand(const ServeSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace zuzuviz::cli

#endif
