// The named colours of CSS (Color Module Level 4: 148 names, both
// spellings of grey among them), as web pages and most image tools know
// them.
#ifndef ZUZUVIZ_CLI_OPTIONS_CSS_COLOURS_H
#define ZUZUVIZ_CLI_OPTIONS_CSS_COLOURS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zuzuviz::cli {

struct NamedColour {
    const char* name;   // lower case
    std::uint32_t rgb;  // 0xRRGGBB
};

extern const NamedColour kCssNamedColours[];
extern const std::size_t kCssNamedColourCount;

// The entry of that name (given in lower case), or null.
const NamedColour* FindCssNamedColour(const std::string& lowerCaseName);

}  // namespace zuzuviz::cli

#endif
