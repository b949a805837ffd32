// The options every command that reads pictures has for damaged files,
// EXIF orientation and the pixel limit.
#ifndef ZUZUVIZ_CLI_DECODE_OPTIONS_H
#define ZUZUVIZ_CLI_DECODE_OPTIONS_H

#include "codecs/codec_status.h"

namespace CLI {
class App;
}

namespace zuzuviz::cli {

// --accept-damaged, --keep-orientation and --max-pixels N.
void AddDamageAndSizeOptions(CLI::App* command, codecs::DecodeOptions& decode);

}  // namespace zuzuviz::cli

#endif
