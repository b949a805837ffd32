#include "cli/serve/routed_server.h"

#include <algorithm>
#include <cstring>

namespace zuzuviz::cli {
namespace {

// A request already in memory, and the answer written to memory.
class MemoryStream : public httplib::Stream {
  public:
    explicit MemoryStream(const FrontRequest& request) : request_(request) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* bytes, size_t size) override {
        const std::size_t count = std::min(size, request_.bytes.size() - readAt_);
        std::memcpy(bytes, request_.bytes.data() + readAt_, count);
        readAt_ += count;
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char* bytes, size_t size) override {
        answer_.append(bytes, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = request_.clientAddress;
        port = request_.clientPort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip.clear();
        port = 0;
    }
    // No socket: the router's checks of one (select's limit) pass over it.
    socket_t socket() const override { return INVALID_SOCKET; }

    std::string TakeAnswer() { return std::move(answer_); }

  private:
    const FrontRequest& request_;
    std::size_t readAt_ = 0;
    std::string answer_;
};

}  // namespace

FrontAnswer RoutedServer::Answer(const FrontRequest& request) {
    MemoryStream stream(request);
    bool clientCloses = false;
    const bool kept = process_request(stream, request.lastOnConnection, clientCloses, nullptr);
    return FrontAnswer{stream.TakeAnswer(), !kept || clientCloses || request.lastOnConnection};
}

}  // namespace zuzuviz::cli
