// The levels server's HTTP front on its own, with a stand-in for the
// routes: how request heads are read and refused, and what slow clients,
// full limits, busy workers and a stop do to the connections.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/serve/http_front.h"
#include "cli/serve/request_head.h"
#include "tests/web/raw_http.h"

namespace zuzuviz::testing {
namespace {

using cli::FrontAnswer;
using cli::FrontRequest;
using cli::FrontSettings;
using cli::HttpFront;
using cli::ReadRequestHead;
using cli::RequestHead;
using cli::RequestLimits;
using std::chrono::milliseconds;

TEST(RequestHead, IsReadStrictlyAndRefusedInTheRightWords) {
    const std::string big(9000, 'a');
    struct Case {
        const char* what;
        std::string head;
        int status;  // 0: accepted
    };
    const std::vector<Case> cases = {
        {"a plain GET", "GET /a HTTP/1.1\r\nHost: h\r\n\r\n", 0},
        {"bare line feeds and blank lines before it", "\r\n\nGET /a HTTP/1.1\nHost: h\n\n", 0},
        {"a POST of the largest body", "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 65536\r\n\r\n", 0},
        {"no Host", "GET /a HTTP/1.1\r\n\r\n", 400},
        {"two Hosts, the first good", "GET /a HTTP/1.1\r\nHost: h\r\nhost: evil\r\n\r\n", 400},
        {"a POST without Content-Length", "POST /a HTTP/1.1\r\nHost: h\r\n\r\n", 411},
        {"a chunked POST", "POST /a HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n", 411},
        {"chunked beside a length",
         "POST /a HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", 411},
        {"one byte over the body limit", "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 65537\r\n\r\n", 413},
        {"a length of 10^12", "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 1000000000000\r\n\r\n", 413},
        {"a length of 60 digits", "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::string(60, '9') + "\r\n\r\n",
         413},
        {"a length that is no number", "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 12a\r\n\r\n", 400},
        {"a negative length", "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: -1\r\n\r\n", 400},
        {"two lengths", "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\n", 400},
        {"an expectation not understood", "GET /a HTTP/1.1\r\nHost: h\r\nExpect: 200-ok\r\n\r\n", 417},
        {"a space before the colon", "GET /a HTTP/1.1\r\nHost : h\r\n\r\n", 400},
        {"a folded line", "GET /a HTTP/1.1\r\nHost: h\r\nX-A: 1\r\n  2\r\n\r\n", 400},
        {"a control byte in a value", "GET /a HTTP/1.1\r\nHost: h\r\nX-A: 1" + std::string(1, '\0') + "2\r\n\r\n", 400},
        {"a head without its blank line", "GET /a HTTP/1.1\r\nHost: h\r\n", 400},
        {"a request line of two words", "GET /a\r\nHost: h\r\n\r\n", 400},
        {"two spaces in the request line", "GET  /a HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"HTTP/2", "GET /a HTTP/2.0\r\nHost: h\r\n\r\n", 505},
        {"not HTTP", "GET /a FTP/1.0\r\nHost: h\r\n\r\n", 400},
        {"an address over 8 KiB", "GET /" + big + " HTTP/1.1\r\nHost: h\r\n\r\n", 414},
        {"a header over 8 KiB", "GET /a HTTP/1.1\r\nHost: h\r\nX-A: " + big + "\r\n\r\n", 431},
    };
    for (const Case& c : cases) {
        RequestHead head;
        const auto fault = ReadRequestHead(c.head, RequestLimits(), head);
        EXPECT_EQ(fault ? fault->status : 0, c.status) << c.what << (fault ? ": " + fault->message : "");
        if (fault) {
            EXPECT_FALSE(fault->message.empty()) << c.what;
        }
    }

    std::string manyHeaders = "GET /a HTTP/1.1\r\nHost: h\r\n";
    for (int i = 0; i < 101; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    EXPECT_EQ(cli::CheckIncompleteHead(manyHeaders, RequestLimits())->status, 431);
    EXPECT_EQ(cli::CheckIncompleteHead(std::string(17000, 'a'), RequestLimits())->status, 431);
    EXPECT_FALSE(cli::CheckIncompleteHead("GET /a HTTP/1.1\r\nHost: h\r\nX-Slow: 1\r\n", RequestLimits()));
}

TEST(RequestHead, SaysHowTheConnectionGoesOnAndIsWrittenOutPlainly) {
    const auto read = [](const std::string& text) {
        RequestHead head;
        EXPECT_FALSE(ReadRequestHead(text, RequestLimits(), head)) << text;
        return head;
    };
    EXPECT_TRUE(read("GET / HTTP/1.1\r\nHost: h\r\n\r\n").keepAlive);
    EXPECT_FALSE(read("GET / HTTP/1.1\r\nHost: h\r\nConnection: Close\r\n\r\n").keepAlive);
    EXPECT_FALSE(read("GET / HTTP/1.0\r\nHost: h\r\n\r\n").keepAlive);
    EXPECT_TRUE(read("GET / HTTP/1.0\r\nHost: h\r\nConnection: keep-alive\r\n\r\n").keepAlive);

    const std::string text = "\nPOST /p?x=1 HTTP/1.1\nHost:  h \nExpect: 100-Continue\nContent-Length: 2\n\n";
    EXPECT_EQ(cli::HeadLength(text + "{}"), text.size());
    EXPECT_EQ(cli::HeadLength("GET / HTTP/1.1\r\nHost: h\r\n"), 0u);
    const RequestHead head = read(text);
    EXPECT_TRUE(head.expectsContinue);
    EXPECT_EQ(head.bodyBytes, 2u);
    EXPECT_EQ(cli::PlainHead(head), "POST /p?x=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\n");
}

// A stand-in for the routes: answers "/slow" only once released, anything
// else at once with its path and the client's bytes.
class Routes {
  public:
    FrontAnswer Answer(const FrontRequest& request) {
        const std::string line = request.bytes.substr(0, request.bytes.find('\r'));
        const std::string path = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
        if (path == "/slow") {
            std::unique_lock<std::mutex> lock(mutex_);
            ++waiting_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_; });
            --waiting_;
        }
        const std::string body = path + " " + std::to_string(request.bytes.size());
        return FrontAnswer{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
                           request.lastOnConnection};
    }
    // Waits until `count` answers of /slow are held.
    bool AwaitHeld(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ >= count; });
    }
    void Release() {
        const std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool released_ = false;
};

class FrontTest : public ::testing::Test {
  protected:
    // Starts a front with `settings` on a free port.
    void Serve(FrontSettings settings) {
        front_ = std::make_unique<HttpFront>(settings, [this](const FrontRequest& r) { return routes_.Answer(r); });
        std::string why;
        port_ = front_->Listen("127.0.0.1", 0, why);
        ASSERT_GT(port_, 0) << why;
        front_->Start();
    }
    void TearDown() override {
        routes_.Release();
        front_.reset();
    }
    static std::string Get(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: h\r\n\r\n"; }
    // What Routes answers to a request of `path` read as `bytes`.
    static std::string Echo(const std::string& path, const std::string& bytes) {
        return path + " " + std::to_string(bytes.size());
    }
    static std::string EchoGet(const std::string& path) { return Echo(path, Get(path)); }

    Routes routes_;
    std::unique_ptr<HttpFront> front_;
    int port_ = 0;
};

TEST_F(FrontTest, KeptConnectionsAnswerInTurnAndBodiesComeWhole) {
    Serve(FrontSettings());
    RawConnection client(port_);
    ASSERT_TRUE(client.Send(Get("/one") + Get("/two")));  // sent at once, answered in turn
    EXPECT_EQ(client.Read().body, EchoGet("/one"));
    EXPECT_EQ(client.Read().body, EchoGet("/two"));
    // A body announced with Expect: 100-continue is asked for, then read whole.
    ASSERT_TRUE(client.Send("POST /p HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n"));
    EXPECT_EQ(client.Read().status, 100);
    ASSERT_TRUE(client.Send("ab"));
    ASSERT_TRUE(client.Send("cd"));
    // The plain head, without Expect, and the 4 bytes.
    EXPECT_EQ(client.Read().body, Echo("/p", "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\nabcd"));
    // A refusal closes the connection.
    ASSERT_TRUE(client.Send("POST /p HTTP/1.1\r\nHost: h\r\n\r\n"));
    const RawConnection::Answer refused = client.Read();
    EXPECT_EQ(refused.status, 411);
    EXPECT_EQ(refused.body, R"json({"error":"a request with a body must give its length (Content-Length)"})json");
    EXPECT_TRUE(client.Closes(milliseconds(2000)));
}

// The limit is on the whole request from its first byte: a client that
// keeps sending a line now and then is cut off all the same, and a body
// promised but never sent does not hold anything either.
TEST_F(FrontTest, ARequestHasOneTimeLimitFromItsFirstByte) {
    FrontSettings settings;
    settings.requestTime = milliseconds(300);
    Serve(settings);
    RawConnection trickle(port_);
    RawConnection body(port_);
    ASSERT_TRUE(trickle.Send("GET /a HTTP/1.1\r\n"));
    ASSERT_TRUE(body.Send("POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 100\r\n\r\nsome"));
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    for (int line = 0; line < 40 && status == 0; ++line) {
        trickle.Send("X-Slow: " + std::to_string(line) + "\r\n");
        status = trickle.Read(milliseconds(50)).status;
    }
    EXPECT_EQ(status, 408);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_EQ(body.Read().status, 408);
    EXPECT_TRUE(trickle.Closes(milliseconds(2000)));

    // A body over the limit is refused on its head, before a byte of it.
    RawConnection large(port_);
    ASSERT_TRUE(large.Send("POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 1000000000000\r\n\r\n"));
    EXPECT_EQ(large.Read(milliseconds(200)).status, 413);
}

// At the connection limit the connection that has waited longest for bytes
// gives way; when every one has a request in hand, a new one is told so.
TEST_F(FrontTest, AtTheLimitTheLongestWaitingConnectionGivesWay) {
    FrontSettings settings;
    settings.connections = 3;
    settings.connectionsPerClient = 3;
    settings.workers = 4;
    Serve(settings);
    std::vector<std::unique_ptr<RawConnection>> begun;
    for (int i = 0; i < 3; ++i) {
        begun.push_back(std::make_unique<RawConnection>(port_));
        ASSERT_TRUE(begun.back()->Send("GET /slow HTTP/1.1\r\n"));  // each a head begun
        std::this_thread::sleep_for(milliseconds(20));
    }
    RawConnection fresh(port_);
    ASSERT_TRUE(fresh.Send(Get("/fresh")));
    EXPECT_EQ(fresh.Read().body, EchoGet("/fresh"));
    EXPECT_TRUE(begun[0]->Closes(milliseconds(2000))) << "the oldest gave way";
    // The other two, and the fresh one, now all have a request in hand.
    ASSERT_TRUE(begun[1]->Send("Host: h\r\n\r\n"));
    ASSERT_TRUE(begun[2]->Send("Host: h\r\n\r\n"));
    ASSERT_TRUE(fresh.Send(Get("/slow")));
    ASSERT_TRUE(routes_.AwaitHeld(3));
    RawConnection refused(port_);
    const RawConnection::Answer answer = refused.Read();
    if (answer.status == 503) {
        EXPECT_NE(answer.body.find("too many connections"), std::string::npos);
    } else {
        ADD_FAILURE() << "a connection over the limit got " << answer.status;
    }
}

// With two workers, a later request of a kept connection waits while one
// worker is busy; a new connection's first request takes the free one.
TEST_F(FrontTest, ALaterRequestNeverTakesTheLastFreeWorker) {
    FrontSettings settings;
    settings.workers = 2;
    Serve(settings);
    RawConnection first(port_);
    ASSERT_TRUE(first.Send(Get("/slow")));
    ASSERT_TRUE(routes_.AwaitHeld(1));
    RawConnection kept(port_);
    ASSERT_TRUE(kept.Send(Get("/quick")));
    EXPECT_EQ(kept.Read().body, EchoGet("/quick"));
    ASSERT_TRUE(kept.Send(Get("/later")));
    EXPECT_EQ(kept.Read(milliseconds(300)).status, 0) << "it waits for a second free worker";
    RawConnection fresh(port_);
    ASSERT_TRUE(fresh.Send(Get("/fresh")));
    EXPECT_EQ(fresh.Read(milliseconds(2000)).body, EchoGet("/fresh"));
    routes_.Release();
    EXPECT_EQ(first.Read().body, EchoGet("/slow"));
    EXPECT_EQ(kept.Read().body, EchoGet("/later"));
}

// A stop closes at once what has no request in hand, and writes out what
// is being answered if it finishes within the grace; else abandons it.
TEST_F(FrontTest, AStopClosesWhatWaitsAndFinishesWhatIsInHand) {
    Serve(FrontSettings());
    RawConnection idle(port_);
    ASSERT_TRUE(idle.Send(Get("/a")));
    EXPECT_EQ(idle.Read().status, 200);
    RawConnection busy(port_);
    ASSERT_TRUE(busy.Send(Get("/slow")));
    ASSERT_TRUE(routes_.AwaitHeld(1));
    std::future<std::size_t> abandoned =
        std::async(std::launch::async, [&] { return front_->Stop(std::chrono::seconds(20)); });
    EXPECT_TRUE(idle.Closes(milliseconds(2000)));
    EXPECT_FALSE(RawConnection(port_).IsOpen()) << "nothing listens any more";
    routes_.Release();
    EXPECT_EQ(busy.Read().body, EchoGet("/slow"));
    EXPECT_TRUE(busy.Closes(milliseconds(2000)));
    EXPECT_EQ(abandoned.get(), 0u);
}

TEST_F(FrontTest, AStopAbandonsWhatDoesNotFinishInTime) {
    Serve(FrontSettings());
    RawConnection busy(port_);
    ASSERT_TRUE(busy.Send(Get("/slow")));
    ASSERT_TRUE(routes_.AwaitHeld(1));
    EXPECT_EQ(front_->Stop(milliseconds(100)), 1u);
    EXPECT_TRUE(busy.Closes(milliseconds(2000)));
    EXPECT_FALSE(RawConnection(port_).IsOpen()) << "nothing listens any more";
}

}  // namespace
}  // namespace zuzuviz::testing
