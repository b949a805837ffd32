#include "cli/serve/levels_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <thread>

#include "cli/exit_status.h"
#include "cli/serve/http_front.h"
#include "cli/serve/levels_session.h"
#include "cli/serve/routed_server.h"
#include "cli/serve/secure_random.h"
#include "cli/serve/web_assets.h"
#include "cli/sheets/display_text.h"
#include "files/files.h"
#include "files/messages.h"

namespace zuzuviz::cli {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

constexpr std::size_t kTokenBytes = 16;  // 128 bits
constexpr char kTokenParameter[] = "token";
constexpr char kTokenHeader[] = "X-Zuzuviz-Token";
constexpr char kTokenCookie[] = "zuzuviz_token";
constexpr std::size_t kMaxRequestBody = 64 * 1024;
constexpr char kLoopback[] = "127.0.0.1";
constexpr char kPreviewHeader[] = "X-Zuzuviz-Preview";
// A kept connection's next request comes within this, or it is closed.
constexpr int kIdleSeconds = 5;
// How often the signal flag is looked at, and how long requests in hand
// then have to finish: the process ends within half a second of the signal.
constexpr std::chrono::milliseconds kSignalPoll{25};
constexpr std::chrono::milliseconds kStopGrace{350};

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Equal texts, in a time that does not depend on where they differ.
bool SameSecret(const std::string& given, const std::string& secret) {
    if (given.size() != secret.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < secret.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
    }
    return difference == 0;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Whether a Content-Type names JSON: application/json in any case, with
// parameters (a charset) or none, and nothing else that starts the same.
bool IsJsonMediaType(const std::string& value) {
    std::string type = Lower(value.substr(0, value.find(';')));
    type.erase(type.find_last_not_of(" \t") + 1);
    type.erase(0, type.find_first_not_of(" \t"));
    return type == "application/json";
}

std::string CookieValue(const Request& request, const std::string& name) {
    const std::string cookies = request.get_header_value("Cookie");
    std::size_t at = 0;
    while (at < cookies.size()) {
        std::size_t end = cookies.find(';', at);
        if (end == std::string::npos) end = cookies.size();
        std::string pair = cookies.substr(at, end - at);
        pair.erase(0, pair.find_first_not_of(' '));
        if (pair.compare(0, name.size() + 1, name + "=") == 0) return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return std::string();
}

void SendJson(Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void SendError(Response& response, int status, const std::string& message) {
    SendJson(response, status, json{{"error", message}});
}

json HistogramJson(const Histogram& histogram) {
    return json{{"red", histogram[kRed]}, {"green", histogram[kGreen]}, {"blue", histogram[kBlue]}};
}

json PointsJson(const StretchPoints& points) {
    const auto pair = [&](int channel) {
        return json::array({points.channels[static_cast<std::size_t>(channel)].black,
                            points.channels[static_cast<std::size_t>(channel)].white});
    };
    return json{{"perChannel", points.perChannel}, {"red", pair(kRed)}, {"green", pair(kGreen)}, {"blue", pair(kBlue)}};
}

json CurvesJson(const Curves& curves) {
    return json{{"red", curves[kRed]}, {"green", curves[kGreen]}, {"blue", curves[kBlue]}};
}

// The rules every request meets before any route sees it.
class Gate {
  public:
    Gate(std::string token, int port) : token_(std::move(token)), port_(std::to_string(port)) {}

    const std::string& token() const { return token_; }

    httplib::Server::HandlerResponse Check(const Request& request, Response& response) const {
        using Outcome = httplib::Server::HandlerResponse;
        if (!LocalHost(request.get_header_value("Host"))) {
            SendError(response, 403, "this server answers only to 127.0.0.1 and localhost");
            return Outcome::Handled;
        }
        if (request.has_header("Origin") && !SameOrigin(request.get_header_value("Origin"))) {
            SendError(response, 403, "requests from other sites are refused");
            return Outcome::Handled;
        }
        for (const auto& [name, value] : request.params) {
            if (name != kTokenParameter) {
                SendError(response, 400, "unknown parameter " + name + ": pictures are named by number only");
                return Outcome::Handled;
            }
        }
        const bool inQuery = request.has_param(kTokenParameter);
        const std::string given = inQuery                            ? request.get_param_value(kTokenParameter)
                                  : request.has_header(kTokenHeader) ? request.get_header_value(kTokenHeader)
                                                                     : CookieValue(request, kTokenCookie);
        if (!SameSecret(given, token_)) {
            SendError(response, 403, "a valid token is needed: open the address zuzuviz serve printed");
            return Outcome::Handled;
        }
        if (inQuery) {
            // Later requests of the page, and a reload without the token in
            // the address, carry it in a cookie no script can read and no
            // other site can make the browser send.
            response.set_header("Set-Cookie",
                                std::string(kTokenCookie) + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
        }
        if (request.method == "POST" && !IsJsonMediaType(request.get_header_value("Content-Type"))) {
            SendError(response, 415, "requests carry JSON");
            return Outcome::Handled;
        }
        return Outcome::Unhandled;
    }

  private:
    bool LocalHost(const std::string& host) const {
        const std::string lower = Lower(host);
        return lower == std::string(kLoopback) + ":" + port_ || lower == "localhost:" + port_;
    }
    bool SameOrigin(const std::string& origin) const {
        const std::string lower = Lower(origin);
        return lower == std::string("http://") + kLoopback + ":" + port_ || lower == "http://localhost:" + port_;
    }

    std::string token_;
    std::string port_;
};

// The picture a request names by its number, or none (and the 404 sent).
std::optional<std::size_t> FileIndex(const Request& request, const LevelsSession& session, Response& response) {
    const std::string digits = request.matches[1];
    std::size_t index = 0;
    if (digits.size() <= 6) {
        for (char digit : digits) index = index * 10 + static_cast<std::size_t>(digit - '0');
    }
    if (digits.empty() || digits.size() > 6 || index >= session.Count()) {
        SendError(response, 404, "no picture " + digits);
        return std::nullopt;
    }
    return index;
}

void SendProblem(Response& response, const LevelsProblem& problem) {
    SendError(response, problem.changed ? 409 : problem.recipeFault ? 400 : 500, problem.message);
}

json ClippedJson(const ClippedPixels& clipped) {
    return json{{"black", clipped.black}, {"white", clipped.white}, {"pixels", clipped.pixels}};
}

// A crop request: {"area": {"x", "y", "width", "height"}, "recipe": {...}},
// the recipe left out for the picture as it is.
std::optional<std::string> ParseCropRequest(const std::string& text, CropArea& area,
                                            std::optional<LevelsRecipe>& recipe) {
    const json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::string("the request must be a JSON object");
    bool hasArea = false;
    for (const auto& [key, value] : parsed.items()) {
        if (key == "recipe") {
            LevelsRecipe given;
            if (auto wrong = ParseLevelsRecipe(value.dump(), given)) return "recipe: " + *wrong;
            recipe = given;
        } else if (key == "area" && value.is_object()) {
            std::uint32_t* const fields[4] = {&area.x, &area.y, &area.width, &area.height};
            const char* const names[4] = {"x", "y", "width", "height"};
            for (int i = 0; i < 4; ++i) {
                const auto found = value.find(names[i]);
                if (found == value.end() || !found->is_number_integer() || found->get<std::int64_t>() < 0 ||
                    found->get<std::int64_t>() > 0x7FFFFFFF) {
                    return std::string("area.") + names[i] + " must be a whole number, 0 or more";
                }
                *fields[i] = static_cast<std::uint32_t>(found->get<std::int64_t>());
            }
            if (value.size() != 4) return std::string("area holds x, y, width and height only");
            hasArea = true;
        } else {
            return key == "area" ? std::string("area must be an object") : "unknown field " + key;
        }
    }
    if (!hasArea) return std::string("area is missing");
    return std::nullopt;
}

void AddRoutes(httplib::Server& server, LevelsSession& session) {
    // The list is what a page load asks for first: files replaced on disk
    // are loaded again then, so that a reload shows them as they are now.
    server.Get("/api/files", [&](const Request&, Response& response) {
        session.Refresh();
        json files = json::array();
        for (std::size_t i = 0; i < session.Count(); ++i) {
            const std::shared_ptr<const LevelsFile> file = session.File(i);
            json entry{
                {"index", i}, {"name", file->name}, {"bytes", file->stamp.bytes}, {"modified", file->stamp.modified}};
            if (file->error) {
                entry["error"] = PrintableUtf8(file->error->reason);
            } else {
                entry["width"] = file->width;
                entry["height"] = file->height;
                entry["bits"] = file->bits;
                entry["channels"] = file->channels;
                entry["proxy"] = json{{"width", file->proxy.Width()}, {"height", file->proxy.Height()}};
                if (!file->warnings.empty()) entry["warnings"] = file->warnings;
                if (!file->frame.empty()) entry["frame"] = file->frame;
            }
            files.push_back(entry);
        }
        SendJson(response, 200, json{{"files", files}});
    });
    server.Get(R"(/api/files/(\d+)/histogram)", [&](const Request& request, Response& response) {
        const std::optional<std::size_t> index = FileIndex(request, session, response);
        if (!index) return;
        const std::shared_ptr<const LevelsFile> file = session.File(*index);
        if (file->error) return SendError(response, 500, PrintableUtf8(file->error->reason));
        SendJson(response, 200, json{{"histogram", HistogramJson(file->shown)}});
    });
    server.Get(R"(/api/files/(\d+)/before\.jpg)", [&](const Request& request, Response& response) {
        const std::optional<std::size_t> index = FileIndex(request, session, response);
        if (!index) return;
        const std::shared_ptr<const LevelsFile> file = session.File(*index);
        if (file->error) return SendError(response, 500, PrintableUtf8(file->error->reason));
        response.set_content(reinterpret_cast<const char*>(file->proxyJpeg.data()), file->proxyJpeg.size(),
                             "image/jpeg");
    });
    server.Post(R"(/api/files/(\d+)/crop)", [&](const Request& request, Response& response) {
        const std::optional<std::size_t> index = FileIndex(request, session, response);
        if (!index) return;
        CropArea area;
        std::optional<LevelsRecipe> recipe;
        if (std::optional<std::string> wrong = ParseCropRequest(request.body, area, recipe)) {
            return SendError(response, 400, *wrong);
        }
        std::vector<std::uint8_t> jpeg;
        if (auto problem = session.Crop(*index, recipe ? &*recipe : nullptr, area, jpeg)) {
            return SendProblem(response, *problem);
        }
        response.set_content(reinterpret_cast<const char*>(jpeg.data()), jpeg.size(), "image/jpeg");
    });
    server.Post(R"(/api/files/(\d+)/(preview|save|save-curve|apply-to-all))", [&](const Request& request,
                                                                                  Response& response) {
        const std::optional<std::size_t> index = FileIndex(request, session, response);
        if (!index) return;
        LevelsRecipe recipe;
        if (std::optional<std::string> wrong = ParseLevelsRecipe(request.body, recipe)) {
            return SendError(response, 400, *wrong);
        }
        const std::string action = request.matches[2];
        if (action == "preview") {
            LevelsPreview preview;
            if (auto problem = session.Preview(*index, recipe, preview)) return SendProblem(response, *problem);
            // The picture as it is, and its figures in a header beside it: a
            // JPEG is sent as is, where a JSON body holding it would be
            // compressed again for every preview, at many times the cost of
            // making it.
            response.set_header(kPreviewHeader, json{{"histogram", HistogramJson(preview.histogram)},
                                                     {"points", PointsJson(preview.points)},
                                                     {"curves", CurvesJson(preview.curves)},
                                                     {"warnings", preview.warnings},
                                                     {"clipped", ClippedJson(preview.clipped)},
                                                     {"milliseconds", preview.milliseconds}}
                                                    .dump());
            response.set_content(reinterpret_cast<const char*>(preview.jpeg.data()), preview.jpeg.size(), "image/jpeg");
        } else if (action == "apply-to-all") {
            json results = json::array();
            for (const AppliedFile& applied : session.ApplyToAll(*index, recipe)) {
                json entry{{"name", applied.name}};
                if (!applied.saved.empty()) entry["saved"] = applied.saved;
                if (!applied.error.empty()) entry["error"] = PrintableUtf8(applied.error);
                results.push_back(entry);
            }
            SendJson(response, 200, json{{"results", results}});
        } else if (action == "save") {
            std::string saved;
            if (auto problem = session.Save(*index, recipe, saved)) return SendProblem(response, *problem);
            SendJson(response, 200, json{{"saved", json::array({saved})}});
        } else {
            std::vector<std::string> saved;
            if (auto problem = session.SaveCurve(*index, recipe, saved)) return SendProblem(response, *problem);
            SendJson(response, 200, json{{"saved", saved}});
        }
    });
    // The page's own files, by their exact names; nothing else is served.
    server.Get(R"(/([A-Za-z0-9_.-]*))", [&](const Request& request, Response& response) {
        const std::string name = request.matches[1].str().empty() ? "index.html" : request.matches[1].str();
        const WebAsset* asset = FindWebAsset(name);
        if (asset == nullptr) return SendError(response, 404, "no such page");
        response.set_content(reinterpret_cast<const char*>(asset->bytes), asset->size, asset->contentType);
    });
}

httplib::Headers SecurityHeaders() {
    return {
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; connect-src 'self'; "
         "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
    };
}

}  // namespace

int RunServeCommand(const ServeSettings& settings, std::ostream& out, std::ostream& err) {
    std::uint8_t secret[kTokenBytes];
    if (!SecureRandomBytes(secret, sizeof secret)) {
        err << "zuzuviz: serve: the system gives no random bytes for the access token\n";
        return kExitFileFailed;
    }
    LevelsSession session(settings.inputs, settings.decode);
    const std::size_t loaded = session.Load(settings.jobs, err);
    if (files::InterruptRequested()) return kExitInterrupted;
    if (loaded == 0) {
        err << "zuzuviz: serve: no picture could be loaded\n";
        return kExitFileFailed;
    }

    RoutedServer server;
    server.set_payload_max_length(kMaxRequestBody);
    server.set_keep_alive_timeout(kIdleSeconds);
    server.set_default_headers(SecurityHeaders());
    server.set_exception_handler([](const Request&, Response& response, std::exception_ptr) {
        SendError(response, 500, "the server failed on this request");
    });
    FrontSettings front;
    front.request.bodyBytes = kMaxRequestBody;
    front.idleTime = std::chrono::seconds(kIdleSeconds);
    const unsigned cores = std::thread::hardware_concurrency();
    front.workers = std::max(2u, cores > 1 ? cores - 1 : 1u);
    for (const auto& [name, value] : SecurityHeaders()) front.headers.emplace_back(name, value);
    HttpFront http(front, [&](const FrontRequest& request) { return server.Answer(request); });
    std::string why;
    const int port = http.Listen(kLoopback, settings.port, why);
    if (port <= 0) {
        err << "zuzuviz: serve: cannot listen on " << kLoopback << ":" << settings.port
            << (settings.port == 0 ? " (any port)" : "") << ": " << why << "\n";
        return kExitFileFailed;
    }
    const Gate gate(Hex(secret, sizeof secret), port);
    server.set_pre_routing_handler(
        [&](const Request& request, Response& response) { return gate.Check(request, response); });
    AddRoutes(server, session);

    http.Start();
    out << "zuzuviz: the levels page of " << loaded << (loaded == 1 ? " picture" : " pictures") << " is at\n"
        << "http://" << kLoopback << ":" << port << "/?" << kTokenParameter << "=" << gate.token() << "\n"
        << "Open it in a browser on this machine; Ctrl-C stops the server.\n"
        << std::flush;
    while (!files::InterruptRequested()) std::this_thread::sleep_for(kSignalPoll);
    const std::size_t abandoned = http.Stop(kStopGrace);
    err << "zuzuviz: serve: stopped";
    if (abandoned > 0) err << ", " << abandoned << (abandoned == 1 ? " request" : " requests") << " abandoned";
    err << "\n" << std::flush;
    if (abandoned > 0) {
        // Their workers may run on for a while yet (a save of a large
        // picture): the process ends without waiting, and the file a save
        // was writing has no name until it is complete, so nothing is left.
        out << std::flush;
        std::_Exit(kExitSuccess);
    }
    return kExitSuccess;
}

}  // namespace zuzuviz::cli
