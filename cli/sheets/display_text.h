// Text from outside (file names, error texts) made safe to show: file
// names are bytes, not always UTF-8, and may hold control characters.
#ifndef ZUZUVIZ_CLI_SHEETS_DISPLAY_TEXT_H
#define ZUZUVIZ_CLI_SHEETS_DISPLAY_TEXT_H

#include <string>
#include <string_view>

namespace zuzuviz::cli {

// The text as valid UTF-8 with every malformed sequence (stray or missing
// continuation bytes, overlong forms, surrogates, code points past
// U+10FFFF) and every control character (U+0000 to U+001F, U+007F to
// U+009F) replaced by U+FFFD, so that it shows as one line and a drawing
// or markup library takes it as it is.
std::string PrintableUtf8(std::string_view text);

}  // namespace zuzuviz::cli

#endif
