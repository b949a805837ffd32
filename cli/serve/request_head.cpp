#include "cli/serve/request_head.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace zuzuviz::cli {
namespace {

constexpr char kMalformed[] = "the request is not well-formed HTTP";
constexpr char kTooLarge[] = "the request is larger than the page ever sends";

// One line of a head, without its CR LF (or bare LF).
struct Line {
    std::string_view text;
    std::size_t end;  // just past its LF
};

// The line starting at `start`, if its LF has come.
std::optional<Line> LineAt(std::string_view bytes, std::size_t start) {
    const std::size_t feed = bytes.find('\n', start);
    if (feed == std::string_view::npos) return std::nullopt;
    std::string_view text = bytes.substr(start, feed - start);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return Line{text, feed + 1};
}

// Blank lines before a request are skipped, as a stray CR LF after a body
// may come before the next one.
std::size_t SkipBlankLines(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && (bytes[at] == '\r' || bytes[at] == '\n')) ++at;
    return at;
}

bool IsTokenCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenCharacter); }

bool IsFieldValue(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
}

std::string_view TrimmedSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool SameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Whether a comma-separated header value lists `word`.
bool ListsWord(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        if (SameWord(TrimmedSpace(list.substr(0, comma)), word)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

std::optional<HeadFault> ReadRequestLine(std::string_view line, RequestHead& read) {
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
        return HeadFault{400, kMalformed};
    }
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    const bool visible = std::all_of(target.begin(), target.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (!IsToken(method) || target.empty() || !visible) return HeadFault{400, kMalformed};
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        const bool otherVersion = version.size() == 8 && version.substr(0, 5) == "HTTP/" &&
                                  std::isdigit(static_cast<unsigned char>(version[5])) && version[6] == '.' &&
                                  std::isdigit(static_cast<unsigned char>(version[7]));
        if (otherVersion) return HeadFault{505, "this server speaks HTTP/1.0 and HTTP/1.1 only"};
        return HeadFault{400, kMalformed};
    }
    read.method = std::string(method);
    read.target = std::string(target);
    read.version = std::string(version);
    return std::nullopt;
}

// The Content-Length value: digits only, at most the limit.
std::optional<HeadFault> ReadBodyLength(std::string_view value, const RequestLimits& limits, std::size_t& length) {
    if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return HeadFault{400, "the request's Content-Length is not a number"};
    }
    std::size_t number = 0;
    for (const char digit : value) {
        number = number * 10 + static_cast<std::size_t>(digit - '0');
        // Checked at every digit, so that no length of any size can wrap.
        if (number > limits.bodyBytes) return HeadFault{413, kTooLarge};
    }
    length = number;
    return std::nullopt;
}

// The framing headers, once all headers are read.
std::optional<HeadFault> CheckFraming(const RequestLimits& limits, RequestHead& read) {
    std::size_t hosts = 0;
    std::size_t lengths = 0;
    bool chunked = false;
    read.keepAlive = read.version == "HTTP/1.1";
    for (const auto& [name, value] : read.headers) {
        if (SameWord(name, "Host")) {
            ++hosts;
        } else if (SameWord(name, "Content-Length")) {
            if (++lengths > 1) return HeadFault{400, "the request gives its Content-Length more than once"};
            if (auto fault = ReadBodyLength(value, limits, read.bodyBytes)) return fault;
        } else if (SameWord(name, "Transfer-Encoding")) {
            chunked = true;
        } else if (SameWord(name, "Connection")) {
            if (ListsWord(value, "close")) {
                read.keepAlive = false;
            } else if (ListsWord(value, "keep-alive")) {
                read.keepAlive = true;
            }
        } else if (SameWord(name, "Expect")) {
            if (!SameWord(value, "100-continue"))
                return HeadFault{417, "the request expects what this server does not do"};
            read.expectsContinue = true;
        }
    }
    if (hosts != 1) return HeadFault{400, "a request names exactly one Host"};
    const bool mayHaveBody = read.method == "POST" || read.method == "PUT" || read.method == "PATCH";
    if (chunked || (mayHaveBody && lengths == 0)) {
        return HeadFault{411, "a request with a body must give its length (Content-Length)"};
    }
    return std::nullopt;
}

}  // namespace

std::size_t HeadLength(std::string_view bytes) {
    std::size_t at = SkipBlankLines(bytes);
    while (const std::optional<Line> line = LineAt(bytes, at)) {
        if (line->text.empty()) return line->end;
        at = line->end;
    }
    return 0;
}

std::optional<HeadFault> CheckIncompleteHead(std::string_view bytes, const RequestLimits& limits) {
    if (bytes.size() > limits.headBytes) return HeadFault{431, "the request's headers are larger than the page sends"};
    std::size_t at = SkipBlankLines(bytes);
    std::size_t lines = 0;
    while (true) {
        const std::optional<Line> line = LineAt(bytes, at);
        const std::size_t length = line ? line->text.size() : bytes.size() - at;
        if (length > limits.lineBytes) {
            if (lines == 0) return HeadFault{414, "the address is longer than the page ever asks for"};
            return HeadFault{431, "the request's headers are larger than the page sends"};
        }
        if (lines > limits.headerCount) return HeadFault{431, "the request has more headers than the page sends"};
        if (!line) return std::nullopt;
        at = line->end;
        ++lines;
    }
}

std::optional<HeadFault> ReadRequestHead(std::string_view head, const RequestLimits& limits, RequestHead& read) {
    if (auto fault = CheckIncompleteHead(head, limits)) return fault;
    read = RequestHead();
    std::size_t at = SkipBlankLines(head);
    const std::optional<Line> requestLine = LineAt(head, at);
    if (!requestLine) return HeadFault{400, kMalformed};
    if (auto fault = ReadRequestLine(requestLine->text, read)) return fault;
    at = requestLine->end;
    bool ended = false;
    while (const std::optional<Line> line = LineAt(head, at)) {
        at = line->end;
        ended = line->text.empty();
        if (ended) break;
        const std::size_t colon = line->text.find(':');
        if (colon == std::string_view::npos) return HeadFault{400, kMalformed};
        // A name with space before its colon, or a line folded onto the one
        // before, is read differently by different servers: refused.
        const std::string_view name = line->text.substr(0, colon);
        const std::string_view value = TrimmedSpace(line->text.substr(colon + 1));
        if (!IsToken(name) || !IsFieldValue(value)) return HeadFault{400, kMalformed};
        read.headers.emplace_back(std::string(name), std::string(value));
    }
    if (!ended) return HeadFault{400, kMalformed};
    return CheckFraming(limits, read);
}

std::string PlainHead(const RequestHead& head) {
    std::string text = head.method + " " + head.target + " " + head.version + "\r\n";
    for (const auto& [name, value] : head.headers) {
        if (SameWord(name, "Expect")) continue;
        text += name + ": " + value + "\r\n";
    }
    text += "\r\n";
    return text;
}

}  // namespace zuzuviz::cli
