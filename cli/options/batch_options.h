// The batch group of options, declared once for every command that reads
// pictures: -j/--jobs, and how files are decoded (16-bit samples, damaged
// files, EXIF orientation, the pixel limit, pages and frames, camera raw
// rendering).
#ifndef ZUZUVIZ_CLI_OPTIONS_BATCH_OPTIONS_H
#define ZUZUVIZ_CLI_OPTIONS_BATCH_OPTIONS_H

#include "codecs/codec_status.h"

namespace CLI {
class App;
}

namespace zuzuviz::cli {

// -j/--jobs N (its default, the number of cores, set here), then
// --reduce-16-bit, --accept-damaged, --keep-orientation, --max-pixels N
// --page N and --raw-gamma.
void AddBatchOptions(CLI::App* command, unsigned& jobs, codecs::DecodeOptions& decode);

}  // namespace zuzuviz::cli

#endif
