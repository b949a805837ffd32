// The front of the levels server: it owns the sockets, so that no client,
// however slow, holds anything but its own connection.
//
// One thread waits on every connection at once and reads each request
// whole (its head checked as request_head.h says) within a time limit for
// the whole request, not one renewed by every byte; only then does a
// worker answer it, from memory, and the same thread writes the answer,
// again within a limit.  Workers never wait on a client.  Connections are
// limited per client address and overall; at a limit the connection that
// has waited longest for bytes gives way to the new one.  Answering, a
// later request on a kept connection never takes the last free worker, so
// that a new connection (a reload, another tab) finds one at once.
#ifndef ZUZUVIZ_CLI_SERVE_HTTP_FRONT_H
#define ZUZUVIZ_CLI_SERVE_HTTP_FRONT_H

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/serve/request_head.h"

namespace zuzuviz::cli {

struct FrontSettings {
    RequestLimits request;
    std::chrono::milliseconds idleTime{5000};      // for a kept connection's next request
    std::chrono::milliseconds requestTime{10000};  // for a whole request, head and body, from its first byte
    std::chrono::milliseconds writeTime{10000};    // for a whole answer
    std::size_t connections = 256;
    std::size_t connectionsPerClient = 64;
    unsigned workers = 2;  // at least 2
    // Sent with the front's own answers (its refusals), beside a JSON body
    // {"error": "..."}.
    std::vector<std::pair<std::string, std::string>> headers;
};

// One complete request, checked, as the router is to read it.
struct FrontRequest {
    std::string bytes;  // the plain head and the body
    std::string clientAddress;
    int clientPort = 0;
    bool lastOnConnection = false;  // the connection closes after the answer
};

// The answer's bytes, and whether the connection is to close after it.
struct FrontAnswer {
    std::string bytes;
    bool close = false;
};

using RequestAnswerer = std::function<FrontAnswer(const FrontRequest&)>;

class HttpFront {
  public:
    HttpFront(FrontSettings settings, RequestAnswerer answer);
    ~HttpFront();  // stops, if Stop was not called, and waits for the workers
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Listens on `address` (an IPv4 address) at `port`, 0 for one the
    // system picks.  Returns the port, or -1 with the system's reason in
    // `why`.
    int Listen(const std::string& address, int port, std::string& why);
    // Serves in threads of its own until Stop.
    void Start();
    // Takes no request from now on: the listening socket and every
    // connection without a request in hand close at once; requests being
    // answered are written out (then closed) if they finish within
    // `grace`.  Returns how many requests in hand were abandoned: their
    // workers may still be running, and the destructor waits for them.
    std::size_t Stop(std::chrono::milliseconds grace);

  private:
    class Loop;
    std::unique_ptr<Loop> loop_;
};

}  // namespace zuzuviz::cli

#endif
