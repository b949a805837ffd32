// HTTP/1.1 by hand over a plain socket to 127.0.0.1, for tests that send
// what no client library would: heads cut short, bodies that never come,
// bytes trickled one line at a time.
#ifndef ZUZUVIZ_TESTS_WEB_RAW_HTTP_H
#define ZUZUVIZ_TESTS_WEB_RAW_HTTP_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace zuzuviz::testing {

// A connection that closes when it goes.
class RawConnection {
  public:
    explicit RawConnection(int port) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<std::uint16_t>(port));
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ >= 0 && connect(socket_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
            ::close(socket_);
            socket_ = -1;
        }
    }
    ~RawConnection() {
        if (socket_ >= 0) ::close(socket_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool IsOpen() const { return socket_ >= 0; }

    bool Send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) return false;
            sent += static_cast<std::size_t>(count);
        }
        return true;
    }

    // The next answer: its status (0 when none came within `wait`, -1 when
    // the server closed the connection first), and its body.
    struct Answer {
        int status = 0;
        std::string head;
        std::string body;
    };
    Answer Read(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        Answer answer;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        std::size_t headEnd;
        while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
            const int got = Receive(deadline);
            if (got <= 0) {
                answer.status = got;
                return answer;
            }
        }
        answer.head = pending_.substr(0, headEnd + 2);
        pending_.erase(0, headEnd + 4);
        answer.status = std::atoi(answer.head.c_str() + answer.head.find(' ') + 1);
        std::size_t length = 0;
        const std::size_t field = Lower(answer.head).find("\r\ncontent-length:");
        if (field != std::string::npos) length = std::strtoul(answer.head.c_str() + field + 17, nullptr, 10);
        while (pending_.size() < length) {
            if (Receive(deadline) <= 0) break;
        }
        answer.body = pending_.substr(0, length);
        pending_.erase(0, answer.body.size());
        return answer;
    }

    // Whether the server closes the connection within `wait` (bytes it
    // sends meanwhile are kept for Read).
    bool Closes(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (true) {
            const int got = Receive(deadline);
            if (got < 0) return true;
            if (got == 0) return false;
        }
    }

  private:
    static std::string Lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // 1 when bytes came, -1 when the connection closed, 0 at the deadline.
    int Receive(std::chrono::steady_clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd ready{socket_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return 0;
        char chunk[4096];
        const ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
        if (got <= 0) return -1;
        pending_.append(chunk, static_cast<std::size_t>(got));
        return 1;
    }

    int socket_ = -1;
    std::string pending_;
};

}  // namespace zuzuviz::testing

#endif
