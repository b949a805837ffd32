#include "cli/serve/http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/serve/answer_pool.h"

namespace zuzuviz::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 16 * 1024;
// After a refusal or a last answer the connection reads on for a moment,
// so that what the client was still sending does not reset it before the
// answer is read; a client that keeps sending is cut off.
constexpr std::chrono::milliseconds kDrainTime{1000};
constexpr std::size_t kDrainBytes = 1024 * 1024;
// Out of descriptors: accepting waits this long before trying again.
constexpr std::chrono::milliseconds kAcceptPause{100};

const char* ReasonPhrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 408:
            return "Request Timeout";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 417:
            return "Expectation Failed";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Error";
    }
}

bool MakeNonBlocking(int socket) {
    const int flags = fcntl(socket, F_GETFL);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0 && fcntl(socket, F_SETFD, FD_CLOEXEC) == 0;
}

enum class Phase {
    Waiting,   // for the first byte of a request
    Reading,   // a request, against its time limit
    Working,   // a worker has the request
    Writing,   // the answer
    Draining,  // reading what still comes after the last answer, then closing
};

struct Connection {
    int socket = -1;
    std::string clientAddress;
    int clientPort = 0;
    Phase phase = Phase::Waiting;
    Clock::time_point deadline;
    Clock::time_point waitingSince;  // for bytes: who gives way at a limit
    std::string input;               // received and not yet taken
    std::string output;
    std::size_t written = 0;
    std::size_t drained = 0;
    bool closeAfter = false;
    bool answeredBefore = false;
    std::optional<RequestHead> head;  // once the head is complete
    std::size_t headLength = 0;
};

}  // namespace

class HttpFront::Loop {
  public:
    Loop(FrontSettings settings, RequestAnswerer answer)
        : settings_(std::move(settings)),
          pool_(std::make_unique<AnswerPool>(settings_.workers, std::move(answer), [this] { Wake(); })) {}

    ~Loop() {
        RequestStop(Clock::now());
        if (thread_.joinable()) thread_.join();
        pool_.reset();  // waits for the workers, which wake the loop when done
        for (auto& [id, connection] : connections_) close(connection.socket);
        if (listener_ >= 0) close(listener_);
        if (wakeRead_ >= 0) close(wakeRead_);
        if (wakeWrite_ >= 0) close(wakeWrite_);
    }

    int Listen(const std::string& address, int port, std::string& why) {
        int wake[2];
        if (pipe(wake) != 0 || !MakeNonBlocking(wake[0]) || !MakeNonBlocking(wake[1])) {
            why = std::strerror(errno);
            return -1;
        }
        wakeRead_ = wake[0];
        wakeWrite_ = wake[1];
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<std::uint16_t>(port));
        if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1) {
            why = "not an IPv4 address";
            return -1;
        }
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        if (listener_ < 0 || !MakeNonBlocking(listener_) ||
            setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
            bind(listener_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
            listen(listener_, SOMAXCONN) != 0) {
            why = errno == EADDRINUSE ? "the port is taken"
                  : errno == EACCES   ? "the port is not allowed"
                                      : std::strerror(errno);
            return -1;
        }
        socklen_t length = sizeof where;
        if (getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
            why = std::strerror(errno);
            return -1;
        }
        return ntohs(where.sin_port);
    }

    void Start() {
        pool_->Start();
        thread_ = std::thread([this] { Run(); });
    }

    std::size_t Stop(std::chrono::milliseconds grace) {
        RequestStop(Clock::now() + grace);
        std::unique_lock<std::mutex> lock(endMutex_);
        ended_.wait(lock, [&] { return loopEnded_; });
        return abandoned_;
    }

  private:
    void RequestStop(Clock::time_point deadline) {
        {
            const std::lock_guard<std::mutex> lock(endMutex_);
            if (stopRequested_) return;
            stopDeadline_ = deadline;
            stopRequested_ = true;
            if (!thread_.joinable()) loopEnded_ = true;  // never started
        }
        Wake();
        pool_->Stop();
    }

    void Wake() {
        const char byte = 0;
        // A full pipe is already a wake-up.
        (void)!write(wakeWrite_, &byte, 1);
    }

    // ---- the loop

    void Run() {
        std::vector<pollfd> watched;
        std::vector<std::uint64_t> ids;
        Clock::time_point stopDeadline;
        while (true) {
            if (!stopping_) {
                {
                    const std::lock_guard<std::mutex> lock(endMutex_);
                    stopping_ = stopRequested_;
                    stopDeadline = stopDeadline_;
                }
                if (stopping_) BeginStopping();
            }
            const bool stopping = stopping_;
            const Clock::time_point now = Clock::now();
            if (stopping && (connections_.empty() || now >= stopDeadline)) break;

            watched.clear();
            ids.clear();
            watched.push_back(pollfd{wakeRead_, POLLIN, 0});
            const bool accepting = !stopping && listener_ >= 0 && now >= acceptPausedUntil_;
            if (accepting) watched.push_back(pollfd{listener_, POLLIN, 0});
            Clock::time_point next = stopping ? stopDeadline : now + std::chrono::seconds(1);
            if (!accepting && !stopping && listener_ >= 0) next = std::min(next, acceptPausedUntil_);
            for (auto& [id, connection] : connections_) {
                short events = 0;
                if (connection.phase == Phase::Writing) events = POLLOUT;
                if (connection.phase == Phase::Waiting || connection.phase == Phase::Reading ||
                    connection.phase == Phase::Draining) {
                    events = POLLIN;
                }
                if (connection.phase != Phase::Working) next = std::min(next, connection.deadline);
                if (events == 0) continue;
                watched.push_back(pollfd{connection.socket, events, 0});
                ids.push_back(id);
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
            const int ready = poll(watched.data(), watched.size(), static_cast<int>(std::max<long long>(wait, 0) + 1));
            if (ready < 0) {
                // Interrupted, or short of memory for a moment: go round again.
                if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }

            if (watched[0].revents != 0) DrainWakePipe();
            std::size_t at = 1;
            if (accepting) {
                if (watched[at].revents != 0) Accept();
                ++at;
            }
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const short events = watched[at + i].revents;
                if (events == 0) continue;
                auto found = connections_.find(ids[i]);
                if (found == connections_.end()) continue;  // given way meanwhile
                if (found->second.phase == Phase::Writing) {
                    WriteSome(found->first, found->second);
                } else {
                    ReadSome(found->first, found->second);
                }
            }
            TakeAnswers();
            CheckDeadlines(Clock::now());
        }
        Finish();
    }

    void BeginStopping() {
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
        for (const std::uint64_t id : pool_->DropWaiting()) Close(id);
        for (auto it = connections_.begin(); it != connections_.end();) {
            const Phase phase = it->second.phase;
            auto next = std::next(it);
            if (phase != Phase::Working && phase != Phase::Writing) Close(it->first);
            it = next;
        }
        for (auto& [id, connection] : connections_) connection.closeAfter = true;
    }

    void Finish() {
        std::size_t abandoned = 0;
        while (!connections_.empty()) {
            const Phase phase = connections_.begin()->second.phase;
            abandoned += phase == Phase::Working || phase == Phase::Writing ? 1 : 0;
            Close(connections_.begin()->first);
        }
        const std::lock_guard<std::mutex> lock(endMutex_);
        abandoned_ = abandoned;
        loopEnded_ = true;
        ended_.notify_all();
    }

    void DrainWakePipe() {
        char bytes[256];
        while (read(wakeRead_, bytes, sizeof bytes) > 0) {}
    }

    // ---- connections coming and going

    void Accept() {
        while (true) {
            sockaddr_in client{};
            socklen_t length = sizeof client;
            const int socket = accept(listener_, reinterpret_cast<sockaddr*>(&client), &length);
            if (socket < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors: the longest waiting gives way, or
                    // accepting waits a moment.
                    if (!GiveWay(std::string())) acceptPausedUntil_ = Clock::now() + kAcceptPause;
                }
                return;  // EAGAIN: none left, or an error of that one client
            }
            const int yes = 1;
            char address[INET_ADDRSTRLEN] = {};
            if (!MakeNonBlocking(socket) || inet_ntop(AF_INET, &client.sin_addr, address, sizeof address) == nullptr) {
                close(socket);
                continue;
            }
            // Each answer is one write: no waiting to fill a packet.
            setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            const std::string clientAddress = address;
            const auto known = perClient_.find(clientAddress);
            const std::size_t ofClient = known == perClient_.end() ? 0 : known->second;
            const bool roomForClient = ofClient < settings_.connectionsPerClient || GiveWay(clientAddress);
            const bool room = roomForClient && (connections_.size() < settings_.connections || GiveWay(std::string()));
            if (!room) {
                RefuseAtOnce(socket);
                continue;
            }
            Connection connection;
            connection.socket = socket;
            connection.clientAddress = clientAddress;
            connection.clientPort = ntohs(client.sin_port);
            StartWaiting(connection, Clock::now());
            ++perClient_[clientAddress];
            connections_.emplace(nextId_++, std::move(connection));
        }
    }

    // Closes the connection of `clientAddress` (of any client when empty)
    // that has waited longest for bytes; false when every one has a
    // request in hand.
    bool GiveWay(const std::string& clientAddress) {
        auto chosen = connections_.end();
        for (auto it = connections_.begin(); it != connections_.end(); ++it) {
            const Connection& c = it->second;
            const bool waits = c.phase == Phase::Waiting || c.phase == Phase::Reading || c.phase == Phase::Draining;
            if (!waits || (!clientAddress.empty() && c.clientAddress != clientAddress)) continue;
            if (chosen == connections_.end() || c.waitingSince < chosen->second.waitingSince) chosen = it;
        }
        if (chosen == connections_.end()) return false;
        Close(chosen->first);
        return true;
    }

    // Every connection has a request in hand: this one is told so and closed.
    void RefuseAtOnce(int socket) {
        const std::string answer = FaultAnswer(503, "the server has too many connections open: try again");
        (void)!send(socket, answer.data(), answer.size(), MSG_NOSIGNAL);
        close(socket);
    }

    void Close(std::uint64_t id) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) return;
        close(found->second.socket);
        const auto client = perClient_.find(found->second.clientAddress);
        if (client != perClient_.end() && --client->second == 0) perClient_.erase(client);
        connections_.erase(found);
    }

    // ---- reading requests

    void StartWaiting(Connection& connection, Clock::time_point now) {
        connection.phase = Phase::Waiting;
        connection.deadline = now + settings_.idleTime;
        connection.waitingSince = now;
        connection.head.reset();
        connection.headLength = 0;
    }

    void ReadSome(std::uint64_t id, Connection& connection) {
        char chunk[kReadChunk];
        while (connection.phase == Phase::Waiting || connection.phase == Phase::Reading ||
               connection.phase == Phase::Draining) {
            const ssize_t got = recv(connection.socket, chunk, sizeof chunk, 0);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            if (got <= 0) return Close(id);  // the client has gone, or closed its side
            if (connection.phase == Phase::Draining) {
                connection.drained += static_cast<std::size_t>(got);
                if (connection.drained > kDrainBytes) return Close(id);
                continue;
            }
            connection.input.append(chunk, static_cast<std::size_t>(got));
            TakeInput(id, connection, Clock::now());
        }
    }

    // Moves a request on as far as the bytes at hand allow.
    void TakeInput(std::uint64_t id, Connection& connection, Clock::time_point now) {
        if (connection.phase == Phase::Waiting) {
            const std::size_t blank = connection.input.find_first_not_of("\r\n");
            connection.input.erase(0, blank);
            if (connection.input.empty()) return;
            connection.phase = Phase::Reading;
            connection.deadline = now + settings_.requestTime;
        }
        if (connection.phase != Phase::Reading) return;
        if (!connection.head) {
            const std::size_t length = HeadLength(connection.input);
            if (length == 0) {
                if (auto fault = CheckIncompleteHead(connection.input, settings_.request)) Refuse(connection, *fault);
                return;
            }
            RequestHead head;
            if (auto fault =
                    ReadRequestHead(std::string_view(connection.input).substr(0, length), settings_.request, head)) {
                return Refuse(connection, *fault);
            }
            connection.headLength = length;
            connection.head = std::move(head);
            if (connection.head->expectsContinue && connection.input.size() < length + connection.head->bodyBytes) {
                static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                // Small enough for any empty socket buffer; a client that
                // misses it sends its body after a wait of its own.
                (void)!send(connection.socket, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
            }
        }
        const std::size_t whole = connection.headLength + connection.head->bodyBytes;
        if (connection.input.size() < whole) return;

        FrontRequest request;
        request.bytes = PlainHead(*connection.head);
        request.bytes.append(connection.input, connection.headLength, connection.head->bodyBytes);
        request.clientAddress = connection.clientAddress;
        request.clientPort = connection.clientPort;
        request.lastOnConnection = !connection.head->keepAlive || connection.closeAfter;
        connection.closeAfter = request.lastOnConnection;
        connection.input.erase(0, whole);
        connection.phase = Phase::Working;
        pool_->Push(AnswerPool::Job{id, std::move(request), connection.answeredBefore});
    }

    void Refuse(Connection& connection, const HeadFault& fault) {
        connection.closeAfter = true;
        StartWriting(connection, FaultAnswer(fault.status, fault.message), Clock::now());
    }

    std::string FaultAnswer(int status, const std::string& message) const {
        const std::string body = nlohmann::json{{"error", message}}.dump();
        std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
        for (const auto& [name, value] : settings_.headers) answer += name + ": " + value + "\r\n";
        answer += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body;
        return answer;
    }

    // ---- writing answers

    void TakeAnswers() {
        for (AnswerPool::Done& done : pool_->TakeDone()) {
            const auto found = connections_.find(done.connection);
            if (found == connections_.end()) continue;
            Connection& connection = found->second;
            connection.closeAfter = connection.closeAfter || done.answer.close || stopping_;
            StartWriting(connection, std::move(done.answer.bytes), Clock::now());
            WriteSome(found->first, connection);
        }
    }

    void StartWriting(Connection& connection, std::string answer, Clock::time_point now) {
        connection.output = std::move(answer);
        connection.written = 0;
        connection.phase = Phase::Writing;
        connection.deadline = now + settings_.writeTime;
    }

    void WriteSome(std::uint64_t id, Connection& connection) {
        while (connection.written < connection.output.size()) {
            const ssize_t sent = send(connection.socket, connection.output.data() + connection.written,
                                      connection.output.size() - connection.written, MSG_NOSIGNAL);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
            if (sent < 0) return Close(id);
            connection.written += static_cast<std::size_t>(sent);
        }
        connection.output.clear();
        connection.answeredBefore = true;
        const Clock::time_point now = Clock::now();
        if (connection.closeAfter && stopping_) return Close(id);  // no lingering: the process is ending
        if (connection.closeAfter) {
            shutdown(connection.socket, SHUT_WR);
            connection.phase = Phase::Draining;
            connection.deadline = now + kDrainTime;
            connection.waitingSince = now;
            connection.input.clear();
            return;
        }
        StartWaiting(connection, now);
        TakeInput(id, connection, now);  // a request sent before this answer was read
    }

    void CheckDeadlines(Clock::time_point now) {
        for (auto it = connections_.begin(); it != connections_.end();) {
            Connection& connection = it->second;
            const std::uint64_t id = it->first;
            ++it;
            if (connection.phase == Phase::Working || now < connection.deadline) continue;
            if (connection.phase == Phase::Reading) {
                Refuse(connection, HeadFault{408, "the request came too slowly"});
                WriteSome(id, connection);
            } else {
                Close(id);
            }
        }
    }

    FrontSettings settings_;
    std::unique_ptr<AnswerPool> pool_;
    bool stopping_ = false;  // the loop's own view of stopRequested_
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::thread thread_;
    std::map<std::uint64_t, Connection> connections_;
    std::map<std::string, std::size_t> perClient_;
    std::uint64_t nextId_ = 1;
    Clock::time_point acceptPausedUntil_;

    std::mutex endMutex_;
    std::condition_variable ended_;
    bool stopRequested_ = false;
    Clock::time_point stopDeadline_;
    bool loopEnded_ = false;
    std::size_t abandoned_ = 0;
};

HttpFront::HttpFront(FrontSettings settings, RequestAnswerer answer)
    : loop_(std::make_unique<Loop>(std::move(settings), std::move(answer))) {}

HttpFront::~HttpFront() = default;

int HttpFront::Listen(const std::string& address, int port, std::string& why) {
    return loop_->Listen(address, port, why);
}

void HttpFront::Start() { loop_->Start(); }

std::size_t HttpFront::Stop(std::chrono::milliseconds grace) { return loop_->Stop(grace); }

}  // namespace zuzuviz::cli
