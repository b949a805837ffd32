#include "files/messages.h"

namespace zuzuviz::files {
namespace {

// Some texts are literals split over two lines, which the missing-comma
// check takes for two entries.
const char* const kMessageTexts[] = {
#define ZUZUVIZ_MESSAGE_TEXT(name, text) text,
    ZUZUVIZ_TOOL_MESSAGES(ZUZUVIZ_MESSAGE_TEXT)  // NOLINT(bugprone-suspicious-missing-comma)
#undef ZUZUVIZ_MESSAGE_TEXT
};

}  // namespace

std::string FormatMessage(Message message, std::initializer_list<std::string> details) {
    // Details are copied in, never read as a format, so a '%' or '{}' in a
    // file name stays as it is.
    const std::string text = kMessageTexts[static_cast<int>(message)];
    std::string result;
    auto detail = details.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}') {
            if (detail != details.end()) result += *detail++;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string ErrorLine(const std::string& file, const ToolError& error) {
    return "zuzuviz: " + file + ": " + error.reason;
}

std::string OneLine(const std::string& words) {
    std::string line;
    bool broken = false;
    for (const char c : words) {
        if (c == '\n' || c == '\r') {
            broken = !line.empty();
            continue;
        }
        if (broken) line += "; ";
        broken = false;
        line += c;
    }
    return line;
}

}  // namespace zuzuviz::files
