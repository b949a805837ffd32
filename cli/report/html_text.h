// Text from outside put into an HTML page: it can become neither markup
// nor the end of an attribute.
#ifndef ZUZUVIZ_CLI_REPORT_HTML_TEXT_H
#define ZUZUVIZ_CLI_REPORT_HTML_TEXT_H

#include <string>
#include <string_view>

namespace zuzuviz::cli {

// PrintableUtf8 of the text with & < > " ' written as character
// references: safe as element text and inside a double- or single-quoted
// attribute value.
std::string EscapeHtml(std::string_view text);

}  // namespace zuzuviz::cli

#endif
