// cpp-httplib's router and its handlers, fed from memory: the front reads
// and checks each request, this answers it as if it came on a socket.  The
// routes, the pre-routing checks and the default headers are the
// server's as set on it; its own listening is never used.  Answers are
// made whole in memory before they are sent, so a route that streams its
// content (a provider) is sent only once it has ended.
#ifndef ZUZUVIZ_CLI_SERVE_ROUTED_SERVER_H
#define ZUZUVIZ_CLI_SERVE_ROUTED_SERVER_H

#include <httplib.h>

#include "cli/serve/http_front.h"

namespace zuzuviz::cli {

class RoutedServer : public httplib::Server {
  public:
    // Safe from several threads at once, once the routes are set.
    FrontAnswer Answer(const FrontRequest& request);
};

}  // namespace zuzuviz::cli

#endif
