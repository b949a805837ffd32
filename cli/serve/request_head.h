// The head of an HTTP/1.x request, read strictly before anything routes
// it: one request line, headers within limits, exactly one Host, a body
// declared once by Content-Length (and never over the limit), no chunked
// bodies.  What passes is written out again in one plain form, so that
// what the router reads is exactly what was checked.
#ifndef ZUZUVIZ_CLI_SERVE_REQUEST_HEAD_H
#define ZUZUVIZ_CLI_SERVE_REQUEST_HEAD_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuzuviz::cli {

struct RequestLimits {
    std::size_t headBytes = 16 * 1024;  // request line and headers
    std::size_t lineBytes = 8 * 1024;   // any one line of them
    std::size_t headerCount = 100;
    std::size_t bodyBytes = 64 * 1024;
};

struct RequestHead {
    std::string method;
    std::string target;
    std::string version;                                       // HTTP/1.0 or HTTP/1.1
    std::vector<std::pair<std::string, std::string>> headers;  // as sent, values trimmed
    std::size_t bodyBytes = 0;                                 // Content-Length, 0 without one
    bool keepAlive = true;                                     // the client lets the connection stay open
    bool expectsContinue = false;                              // Expect: 100-continue
};

// Why a head is refused: the status to answer and the words to say.
struct HeadFault {
    int status;
    std::string message;
};

// The length of the head at the start of `bytes` (up to and with the blank
// line that ends it), or 0 while it is incomplete.
std::size_t HeadLength(std::string_view bytes);

// A head still incomplete at `bytes` that can no longer be accepted.
std::optional<HeadFault> CheckIncompleteHead(std::string_view bytes, const RequestLimits& limits);

// Reads the complete head `head` (as HeadLength measured it) into `read`.
std::optional<HeadFault> ReadRequestHead(std::string_view head, const RequestLimits& limits, RequestHead& read);

// The head in plain form (CRLF lines, "Name: value"), without the Expect
// header, which the connection has answered already.
std::string PlainHead(const RequestHead& head);

}  // namespace zuzuviz::cli

#endif
