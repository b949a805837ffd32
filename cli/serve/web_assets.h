// The levels page's files (web/), compiled into the tool so that `serve`
// needs nothing beside it at run time.
#ifndef ZUZUVIZ_CLI_SERVE_WEB_ASSETS_H
#define ZUZUVIZ_CLI_SERVE_WEB_ASSETS_H

#include <cstddef>
#include <string>

namespace zuzuviz::cli {

struct WebAsset {
    const char* name;         // the file name in web/, such as "levels.js"
    const char* contentType;  // for the Content-Type header
    const unsigned char* bytes;
    std::size_t size;
};

// The file of that exact name; null for any other name.
const WebAsset* FindWebAsset(const std::string& name);

}  // namespace zuzuviz::cli

#endif
