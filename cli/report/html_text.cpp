#include "cli/report/html_text.h"

#include "cli/sheets/display_text.h"

namespace zuzuviz::cli {

std::string EscapeHtml(std::string_view text) {
    const std::string shown = PrintableUtf8(text);
    std::string escaped;
    escaped.reserve(shown.size());
    for (const char c : shown) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace zuzuviz::cli
