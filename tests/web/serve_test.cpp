// zuzuviz serve from outside, as a browser or an intruder sees it: the
// token, the host and origin checks, requests that bring a path of their
// own, the fresh names Save and Save curve write under, master levels,
// full resolution crops, grey pictures, Apply to all, files changed on
// disk, and a server that listens on the loopback address alone; requests
// framed as careless or slow clients send them, and how SIGTERM ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zuzuviz/toolbox.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <regex>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "codecs/png_codec.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/web/raw_http.h"

namespace zuzuviz::testing {
namespace {

namespace fs = std::filesystem;

// A faded picture: levels 60..180 on every channel.
void FadedPicture(codecs::Picture& picture) {
    FillPicture(picture, 64, 40, [](int x, int y) {
        const auto level = static_cast<std::uint8_t>(60 + (x * 2 + y) % 121);
        return Rgb{level, static_cast<std::uint8_t>(level / 2 + 50), static_cast<std::uint8_t>(200 - level / 3)};
    });
}

std::vector<std::uint8_t> FadedPng() {
    codecs::Picture picture;
    FadedPicture(picture);
    return EncodePngBytes(picture);
}

class ServeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Each suite process (CTest runs them side by side) has its own.
        folder_ = fs::path(::testing::TempDir()) / ("zuzuviz_serve_" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        picture_ = (folder_ / "faded.png").string();
        WriteFile(picture_, FadedPng());
        grey_ = (folder_ / "grey.png").string();
        codecs::Picture grey;
        FillSamples(grey, 48, 30, 1, 8,
                    [](std::uint32_t x, std::uint32_t y, unsigned) { return 70 + (x * 3 + y) % 100; });
        WriteFile(grey_, EncodePngBytes(grey));
        codecs::Picture deep;
        FillSamples(deep, 40, 20, 3, 16, [](std::uint32_t x, std::uint32_t y, unsigned c) {
            return 9000 + (x * 700 + y * 300 + c * 5000) % 40000;
        });
        WriteFile((folder_ / "deep.png").string(), EncodePngBytes(deep));
        // The faded picture letterboxed: Auto leaves the bars out.
        codecs::Picture faded, framed;
        FadedPicture(faded);
        FillPicture(framed, 64, 60, [&](int x, int y) {
            return y < 10 || y >= 50 ? Rgb{0, 0, 0} : PictureAt(faded, x, y - 10);
        });
        framed_ = (folder_ / "framed.png").string();
        WriteFile(framed_, EncodePngBytes(framed));
        // A file that is already there under the first name Save would take.
        WriteFile((folder_ / "faded-levels.png").string(), {'k', 'e', 'e', 'p'});

        ASSERT_TRUE(StartServer(server_, port_, token_));
    }

    // Starts zuzuviz serve on the suite's pictures and reads the address it
    // prints.
    static bool StartServer(pid_t& server, int& port, std::string& token) {
        int out[2];
        if (pipe(out) != 0) return false;
        server = fork();
        if (server == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execl(ZUZUVIZ_TOOL_PATH, ZUZUVIZ_TOOL_PATH, "serve", picture_.c_str(), grey_.c_str(),
                  (folder_ / "deep.png").c_str(), framed_.c_str(), "--port", "0", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string printed;
        const std::regex address(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))");
        std::smatch found;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::regex_search(printed, found, address) && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{out[0], POLLIN, 0};
            if (poll(&ready, 1, 200) <= 0) continue;
            char chunk[256];
            const ssize_t got = read(out[0], chunk, sizeof chunk);
            if (got <= 0) break;
            printed.append(chunk, static_cast<std::size_t>(got));
        }
        close(out[0]);
        if (!std::regex_search(printed, found, address)) {
            ADD_FAILURE() << "serve printed: " << printed;
            return false;
        }
        port = std::stoi(found[1]);
        token = found[2];
        return true;
    }

    static void TearDownTestSuite() {
        if (server_ <= 0) return;
        kill(server_, SIGINT);
        int status = 0;
        waitpid(server_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "serve ends cleanly on Ctrl-C";
    }

    static httplib::Client Client() {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(5);
        client.set_read_timeout(30);
        return client;
    }
    static std::string Host() { return "127.0.0.1:" + std::to_string(port_); }
    static httplib::Headers WithToken() { return {{"X-Zuzuviz-Token", token_}}; }

    static httplib::Result Post(const std::string& path, const std::string& body,
                                httplib::Headers headers = WithToken()) {
        return Client().Post(path.c_str(), headers, body, "application/json");
    }
    static httplib::Result Get(const std::string& path) { return Client().Get(path.c_str(), WithToken()); }

    static fs::path folder_;
    static std::string picture_;
    static std::string grey_;
    static std::string framed_;
    static pid_t server_;
    static int port_;
    static std::string token_;
};

fs::path ServeTest::folder_;
std::string ServeTest::picture_;
std::string ServeTest::grey_;
std::string ServeTest::framed_;
pid_t ServeTest::server_ = -1;
int ServeTest::port_ = 0;
std::string ServeTest::token_;

TEST_F(ServeTest, RefusesWhatIsNotItsPagesOwn) {
    const std::string wrongToken(32, '0');
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        httplib::Headers headers;
        std::string body;
        int status;
    };
    const std::vector<Case> cases = {
        {"no token", "GET", "/", {}, "", 403},
        {"no token for the data", "GET", "/api/files", {}, "", 403},
        {"a wrong token", "GET", "/?token=" + wrongToken, {}, "", 403},
        {"a wrong token in the header", "GET", "/api/files", {{"X-Zuzuviz-Token", wrongToken}}, "", 403},
        {"a token too short", "GET", "/?token=" + token_.substr(0, 31), {}, "", 403},
        {"a host name that is not local (DNS rebinding)",
         "GET",
         "/api/files",
         {{"X-Zuzuviz-Token", token_}, {"Host", "attacker.example:" + std::to_string(port_)}},
         "",
         403},
        {"the loopback address at another port",
         "GET",
         "/api/files",
         {{"X-Zuzuviz-Token", token_}, {"Host", "127.0.0.1:1"}},
         "",
         403},
        {"a request from another site",
         "POST",
         "/api/files/0/preview",
         {{"X-Zuzuviz-Token", token_}, {"Origin", "http://attacker.example"}},
         "{}",
         403},
        {"a path as a query parameter",
         "GET",
         "/api/files/0/before.jpg?token=" + token_ + "&path=/etc/passwd",
         {},
         "",
         400},
        {"a path in the request's JSON", "POST", "/api/files/0/save", WithToken(), R"({"path": "/etc/passwd"})", 400},
        {"a field the page never sends", "POST", "/api/files/0/preview", WithToken(),
         R"({"levels": {"red": {"file": "x.png"}}})", 400},
        {"a path in place of the picture's number", "GET", "/api/files/..%2F..%2Fetc%2Fpasswd/before.jpg", WithToken(),
         "", 404},
        {"a picture not on the command line", "GET", "/api/files/4/before.jpg", WithToken(), "", 404},
        {"master levels over luminance Auto", "POST", "/api/files/0/preview", WithToken(),
         R"({"source": "auto", "auto": {"mode": "luminance"}, "master": {"white": 240}})", 400},
        {"a crop leaving the picture", "POST", "/api/files/0/crop", WithToken(),
         R"({"area": {"x": 60, "y": 0, "width": 5, "height": 5}})", 400},
        {"a crop of nothing", "POST", "/api/files/0/crop", WithToken(),
         R"({"area": {"x": 0, "y": 0, "width": 0, "height": 5}})", 400},
        {"a crop at a negative place", "POST", "/api/files/0/crop", WithToken(),
         R"({"area": {"x": -1, "y": 0, "width": 5, "height": 5}})", 400},
        {"a crop without its area", "POST", "/api/files/0/crop", WithToken(), R"({"recipe": {}})", 400},
        {"a crop with a path", "POST", "/api/files/0/crop", WithToken(),
         R"({"area": {"x": 0, "y": 0, "width": 5, "height": 5, "path": "/etc/passwd"}})", 400},
        {"a file of the server's folder", "GET", "/CMakeCache.txt", WithToken(), "", 404},
        {"levels out of order", "POST", "/api/files/0/preview", WithToken(),
         R"({"levels": {"red": {"black": 200, "white": 100}}})", 400},
        {"not JSON", "POST", "/api/files/0/save", WithToken(), "black=0", 400},
    };
    for (const Case& c : cases) {
        httplib::Client client = Client();
        const httplib::Result result = c.method == "GET"
                                           ? client.Get(c.path.c_str(), c.headers)
                                           : client.Post(c.path.c_str(), c.headers, c.body, "application/json");
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(result->status, c.status) << c.what << ": " << result->body;
    }
    // A form another site could post (not JSON) is refused however it is sent.
    const httplib::Result form = Client().Post("/api/files/0/save", WithToken(), "{}", "text/plain");
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 415);
    for (const auto& entry : fs::directory_iterator(folder_)) {
        EXPECT_NE(entry.path().filename().string().rfind("faded-levels-", 0), 0u)
            << "a refused request wrote " << entry.path();
    }
}

TEST_F(ServeTest, TheTokenOpensThePageAndSetsAStrictCookie) {
    const httplib::Result page = Client().Get(("/?token=" + token_).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("levels.js"), std::string::npos);
    const std::string cookie = page->get_header_value("Set-Cookie");
    EXPECT_EQ(cookie, "zuzuviz_token=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");

    for (const httplib::Headers& headers :
         {httplib::Headers{{"Cookie", "other=1; zuzuviz_token=" + token_}},
          httplib::Headers{{"X-Zuzuviz-Token", token_}, {"Host", "localhost:" + std::to_string(port_)}}}) {
        const httplib::Result script = Client().Get("/levels.js", headers);
        ASSERT_TRUE(script);
        EXPECT_EQ(script->status, 200);
        EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    }
}

TEST_F(ServeTest, AutoPointsAreTheToolboxsAndTheyPreview) {
    const httplib::Result preview =
        Post("/api/files/0/preview", R"({"source": "auto", "auto": {"mode": "per-channel"}})");
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->status, 200) << preview->body;
    // The toolbox on the same pixels, per channel at 0.5 % each end.
    codecs::Picture picture;
    FadedPicture(picture);
    zuzuviz_image image{picture.Data(), 64, 40, static_cast<std::ptrdiff_t>(picture.Stride()), ZUZUVIZ_RGB8};
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = ZUZUVIZ_PER_CHANNEL;
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_curves* curves = zuzuviz_analyse(&image, &options, &status);
    ASSERT_NE(curves, nullptr);
    std::int32_t black = 0;
    std::int32_t white = 0;
    zuzuviz_curves_points(curves, 1, &black, &white);
    zuzuviz_curves_free(curves);
    const std::string figures = preview->get_header_value("X-Zuzuviz-Preview");
    EXPECT_NE(figures.find("\"green\":[" + std::to_string(black) + "," + std::to_string(white) + "]"),
              std::string::npos)
        << figures.substr(0, 400);
    EXPECT_EQ(preview->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(preview->body.substr(0, 3), "\xFF\xD8\xFF");
}

// Auto leaves a frame out and says so, with white balance, auto gamma and
// equalisation on request; a recipe that names them wrongly is refused.
TEST_F(ServeTest, AutoLeavesTheFrameOutAndTakesTheAutomaticCorrections) {
    const httplib::Result files = Get("/api/files");
    ASSERT_TRUE(files);
    EXPECT_NE(files->body.find(R"("frame":"left out a black frame: 10 rows at the top, 10 at the bottom")"),
              std::string::npos)
        << files->body;
    const httplib::Result framed = Post("/api/files/3/preview", R"({"source": "auto"})");
    ASSERT_TRUE(framed);
    ASSERT_EQ(framed->status, 200) << framed->body;
    const std::string framedFigures = framed->get_header_value("X-Zuzuviz-Preview");
    const httplib::Result plain = Post("/api/files/0/preview", R"({"source": "auto"})");
    ASSERT_TRUE(plain);
    const std::string plainFigures = plain->get_header_value("X-Zuzuviz-Preview");
    EXPECT_NE(framedFigures.find(R"("warnings":["left out a black frame)"), std::string::npos) << framedFigures;
    EXPECT_NE(plainFigures.find(R"("warnings":[])"), std::string::npos) << plainFigures;
    // The same points as the picture without its bars.
    const auto pointsOf = [](const std::string& figures) {
        const std::size_t at = figures.find("\"points\"");
        return figures.substr(at, figures.find('}', at) - at);
    };
    EXPECT_EQ(pointsOf(framedFigures), pointsOf(plainFigures));

    const httplib::Result corrected = Post(
        "/api/files/0/preview",
        R"({"source": "auto", "auto": {"whiteBalance": "auto", "gamma": "auto"}, "equalize": {"tiles": [4, 4], "clipLimit": 2}})");
    ASSERT_TRUE(corrected);
    EXPECT_EQ(corrected->status, 200) << corrected->body;
    for (const char* wrong : {R"({"auto": {"whiteBalance": "sunny"}})", R"({"auto": {"gamma": 2}})",
                              R"({"equalize": {"tiles": [0, 4]}})", R"({"equalize": {"clipLimit": -1}})"}) {
        const httplib::Result refused = Post("/api/files/0/preview", wrong);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << wrong << ": " << refused->body;
    }
    const httplib::Result curve = Post("/api/files/0/save-curve", R"({"equalize": {}})");
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->status, 400);
}

TEST_F(ServeTest, SaveWritesBesideTheOriginalUnderFreshNames) {
    const std::vector<std::uint8_t> original = ReadFile(picture_);
    const std::string levels =
        R"({"levels": {"red": {"white": 200}, "green": {"white": 200}, "blue": {"white": 200}}})";
    for (const char* expected : {"faded-levels-2.png", "faded-levels-3.png"}) {
        const httplib::Result saved = Post("/api/files/0/save", levels);
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->status, 200) << saved->body;
        EXPECT_EQ(saved->body, std::string("{\"saved\":[\"") + expected + "\"]}");
        EXPECT_TRUE(fs::exists(folder_ / expected));
    }
    EXPECT_EQ(ReadFile((folder_ / "faded-levels.png").string()), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(ReadFile(picture_), original);

    const httplib::Result curve = Post("/api/files/0/save-curve", levels);
    ASSERT_TRUE(curve);
    ASSERT_EQ(curve->status, 200) << curve->body;
    EXPECT_EQ(curve->body, R"({"saved":["faded-levels.json","faded-levels.cube"]})");
    for (const char* name : {"faded-levels.json", "faded-levels.cube"}) {
        zuzuviz_status status = ZUZUVIZ_OK;
        zuzuviz_curves* loaded = zuzuviz_curves_load((folder_ / name).c_str(), ZUZUVIZ_FORMAT_AUTO, nullptr, &status);
        ASSERT_NE(loaded, nullptr) << name << ": " << zuzuviz_status_text(status);
        EXPECT_EQ(zuzuviz_curves_table8(loaded, 0)[200], 255) << name;
        EXPECT_EQ(zuzuviz_curves_table8(loaded, 0)[100], 128) << name;
        zuzuviz_curves_free(loaded);
    }
    // Luminance curves are no per-channel lookup: JSON alone.
    const httplib::Result luminance =
        Post("/api/files/0/save-curve", R"({"source": "auto", "auto": {"mode": "luminance"}})");
    ASSERT_TRUE(luminance);
    EXPECT_EQ(luminance->body, R"({"saved":["faded-levels-2.json"]})");
}

// The framing of a request and its media type are checked before any
// route, and a refusal is answered at once: no body is waited for.
TEST_F(ServeTest, RequestsAreFramedStrictlyAndRefusedAtOnce) {
    const std::string host = "Host: " + Host() + "\r\n";
    const std::string token = "X-Zuzuviz-Token: " + token_ + "\r\n";
    const std::string preview = "POST /api/files/0/preview HTTP/1.1\r\n" + host + token;
    const auto typed = [&](const std::string& type) {
        return preview + "Content-Type: " + type + "\r\nContent-Length: 2\r\n\r\n{}";
    };
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::vector<Case> cases = {
        {"two Host headers, the first good",
         "GET /api/files HTTP/1.1\r\n" + host + "Host: attacker.example\r\n" + token + "\r\n", 400},
        {"no Host", "GET /api/files HTTP/1.1\r\n" + token + "\r\n", 400},
        {"a body of 10^12 bytes declared and none sent",
         preview + "Content-Type: application/json\r\nContent-Length: 1000000000000\r\n\r\n", 413},
        {"a POST without Content-Length", preview + "Content-Type: application/json\r\n\r\n", 411},
        {"a chunked POST",
         preview + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 411},
        {"JSON in capitals", typed("APPLICATION/JSON"), 200},
        {"JSON with a charset", typed("application/json; charset=utf-8"), 200},
        {"a type that only begins like JSON", typed("application/jsonx"), 415},
        {"a type of its own after JSON's name", typed("application/json-seq"), 415},
        {"JSON under text/", typed("text/json"), 415},
    };
    for (const Case& c : cases) {
        RawConnection client(port_);
        ASSERT_TRUE(client.Send(c.request)) << c.what;
        const RawConnection::Answer answer = client.Read(std::chrono::seconds(2));
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
    }
}

// Values out of range are named as the page names its controls.
TEST_F(ServeTest, LevelsOutOfRangeAreToldInThePagesWords) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"levels": {"red": {"black": 200, "white": 100}}})", "Red: Black must be below White"},
        {R"({"levels": {"green": {"white": 300}}})", "Green: Black and White must be from 0 to 255"},
        {R"({"master": {"gamma": 0}, "levels": {"red": {"gamma": 0}}})", "All: Gamma must be from 0.01 to 100"},
        {R"({"levels": {"blue": {"outputWhite": 256}}})", "Blue: Output black and Output white must be from 0 to 255"},
        {R"({"source": "auto", "auto": {"clipBlack": 60}})", "Clip dark end and light end must be from 0 to 50 %"},
    };
    for (const auto& [body, error] : cases) {
        const httplib::Result result = Post("/api/files/0/preview", body);
        ASSERT_TRUE(result) << body;
        EXPECT_EQ(result->status, 400) << body;
        EXPECT_EQ(result->body, "{\"error\":\"" + error + "\"}") << body;
    }
}

// Fifty clients that each send a line of their head now and then hold
// nothing but their own connections: a request is answered at once beside
// them, and each of them is answered too once its head is complete.
TEST_F(ServeTest, SlowClientsDoNotHoldTheServer) {
    const std::string request =
        "GET /api/files HTTP/1.1\r\nHost: " + Host() + "\r\nX-Zuzuviz-Token: " + token_ + "\r\n";
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 50; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port_));
        ASSERT_TRUE(slow.back()->Send("GET /api/files HTTP/1.1\r\n"));
    }
    for (int round = 0; round < 3; ++round) {
        for (const auto& client : slow) EXPECT_TRUE(client->Send("X-Slow: " + std::to_string(round) + "\r\n"));
        const auto started = std::chrono::steady_clock::now();
        RawConnection normal(port_);
        ASSERT_TRUE(normal.Send(request + "\r\n"));
        EXPECT_EQ(normal.Read(std::chrono::seconds(1)).status, 200) << "round " << round;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    for (const auto& client : slow) {
        ASSERT_TRUE(client->Send("Host: " + Host() + "\r\nX-Zuzuviz-Token: " + token_ + "\r\n\r\n"));
        EXPECT_EQ(client->Read().status, 200);
    }
}

// On SIGTERM the server takes no request from then on (a kept connection
// is closed at once) and ends promptly and cleanly.
TEST_F(ServeTest, SigtermClosesKeptConnectionsAndEndsPromptly) {
    pid_t server = -1;
    int port = 0;
    std::string token;
    ASSERT_TRUE(StartServer(server, port, token));
    RawConnection kept(port);
    ASSERT_TRUE(kept.Send("GET /api/files HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nX-Zuzuviz-Token: " + token + "\r\n\r\n"));
    EXPECT_EQ(kept.Read().status, 200);
    const auto signalled = std::chrono::steady_clock::now();
    kill(server, SIGTERM);
    EXPECT_TRUE(kept.Closes(std::chrono::seconds(2)));
    int status = 0;
    ASSERT_EQ(waitpid(server, &status, 0), server);
    // The server gives itself half a second; the bound here leaves room for
    // a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(2));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(RawConnection(port).IsOpen());
}

// The saved file the answer names, decoded.
codecs::Picture SavedPicture(const httplib::Result& saved, const fs::path& folder) {
    codecs::Picture picture;
    const std::string body = saved->body;
    const std::size_t start = body.find("[\"") + 2;
    const std::vector<std::uint8_t> bytes =
        ReadFile((folder / body.substr(start, body.find('"', start) - start)).string());
    EXPECT_TRUE(codecs::DecodePng(bytes.data(), bytes.size(), codecs::DecodeOptions(), picture).ok());
    return picture;
}

TEST_F(ServeTest, MasterLevelsGoOverTheChannelsAndCropsShowWhatSaveWrites) {
    const std::string recipe =
        R"({"levels": {"red": {"black": 20}, "blue": {"white": 230}}, "master": {"white": 200, "gamma": 1.3}})";
    const httplib::Result preview = Post("/api/files/0/preview", recipe);
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->status, 200) << preview->body;
    const std::string figures = preview->get_header_value("X-Zuzuviz-Preview");
    // The channels' own points, and what the curves clip on the preview.
    EXPECT_NE(figures.find(R"("red":[20,255])"), std::string::npos) << figures.substr(0, 300);
    EXPECT_NE(figures.find(R"("clipped":{"black":)"), std::string::npos);
    EXPECT_NE(figures.find(R"("pixels":2560)"), std::string::npos);

    const httplib::Result saved = Post("/api/files/0/save", recipe);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->status, 200) << saved->body;
    const codecs::Picture full = SavedPicture(saved, folder_);
    const httplib::Result crop = Post("/api/files/0/crop", R"({"area": {"x": 10, "y": 5, "width": 30, "height": 20},
                                                                "recipe": )" +
                                                               recipe + "}");
    ASSERT_TRUE(crop);
    ASSERT_EQ(crop->status, 200) << crop->body;
    codecs::Picture part;
    ASSERT_TRUE(codecs::DecodeJpeg(reinterpret_cast<const std::uint8_t*>(crop->body.data()), crop->body.size(),
                                   codecs::DecodeOptions(), part)
                    .ok());
    ASSERT_EQ(part.Width(), 30u);
    ASSERT_EQ(part.Height(), 20u);
    double difference = 0;
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 30; ++x) {
            for (unsigned c = 0; c < 3; ++c) {
                difference += std::abs(static_cast<int>(SampleAt(part, x, y, c)) -
                                       static_cast<int>(SampleAt(full, x + 10, y + 5, c)));
            }
        }
    }
    // A JPEG of the same pixels (the crop without the curves is far off).
    EXPECT_LT(difference / (30 * 20 * 3), 3.0);
}

TEST_F(ServeTest, GreyPicturesTakeOneCurveAndApplyToAllSavesEachOnItsOwn) {
    const httplib::Result colour = Post("/api/files/1/save", R"({"levels": {"red": {"white": 200}}})");
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->status, 400);
    EXPECT_EQ(colour->body,
              R"({"error":"grey.png is grey: its three channels take one curve, or it would turn colour"})");
    const httplib::Result grey = Post("/api/files/1/save", R"({"master": {"white": 200}})");
    ASSERT_TRUE(grey);
    ASSERT_EQ(grey->status, 200) << grey->body;
    EXPECT_EQ(PngColourType(ReadFile((folder_ / "grey-levels.png").string())), 0);

    // Levels fit every depth; Auto's curves only their own.
    const httplib::Result levels = Post("/api/files/0/apply-to-all", R"({"master": {"black": 10, "white": 240}})");
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->status, 200) << levels->body;
    EXPECT_NE(levels->body.find(R"({"name":"grey.png","saved":"grey-levels-2.png"})"), std::string::npos)
        << levels->body;
    EXPECT_NE(levels->body.find(R"({"name":"deep.png","saved":"deep-levels.png"})"), std::string::npos);
    EXPECT_EQ(PngBitDepth(ReadFile((folder_ / "deep-levels.png").string())), 16);
    const httplib::Result automatic =
        Post("/api/files/0/apply-to-all", R"({"source": "auto", "auto": {"mode": "per-channel"}})");
    ASSERT_TRUE(automatic);
    EXPECT_NE(
        automatic->body.find(R"({"error":"a 16-bit picture: Auto's curves of faded.png are 8-bit","name":"deep.png"})"),
        std::string::npos)
        << automatic->body;
    EXPECT_NE(automatic->body.find(R"("name":"grey.png")"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "deep-levels-2.png"));
}

TEST_F(ServeTest, AFileChangedOnDiskIsNotSavedUntilThePageAsksForTheListAgain) {
    codecs::Picture other;
    FillSamples(other, 20, 10, 1, 8, [](std::uint32_t x, std::uint32_t, unsigned) { return 40 + x * 5; });
    WriteFile(grey_, EncodePngBytes(other));
    const auto later = fs::last_write_time(grey_) + std::chrono::seconds(5);
    fs::last_write_time(grey_, later);
    const httplib::Result refused = Post("/api/files/1/save", "{}");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 409);
    EXPECT_EQ(refused->body, R"({"error":"grey.png changed on disk since it was loaded: reload it first"})");
    const httplib::Result crop = Post("/api/files/1/crop", R"({"area": {"x": 0, "y": 0, "width": 5, "height": 5}})");
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->status, 409);

    const httplib::Result list = Client().Get("/api/files", WithToken());
    ASSERT_TRUE(list);
    EXPECT_NE(list->body.find(R"("height":10)"), std::string::npos) << "loaded again: " << list->body;
    const httplib::Result saved = Post("/api/files/1/save", "{}");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200) << saved->body;
}

// The server's socket, as the kernel lists it, is bound to 127.0.0.1.
TEST_F(ServeTest, ListensOnTheLoopbackAddressOnly) {
    std::ifstream table("/proc/net/tcp");
    if (!table) GTEST_SKIP() << "no /proc/net/tcp here";
    std::ostringstream wanted;
    wanted << std::uppercase << std::hex << std::setw(4) << std::setfill('0') << port_;
    std::string line;
    int listening = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state != "0A" || local.substr(local.find(':') + 1) != wanted.str()) continue;  // 0A: LISTEN
        EXPECT_EQ(local.substr(0, local.find(':')), "0100007F");
        ++listening;
    }
    EXPECT_EQ(listening, 1);
}

}  // namespace
}  // namespace zuzuviz::testing
