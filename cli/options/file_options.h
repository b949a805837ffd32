// The files group of options, declared once for every command that writes
// pictures: the inputs, where the outputs go, how they are encoded, and
// the batch group.
#ifndef ZUZUVIZ_CLI_OPTIONS_FILE_OPTIONS_H
#define ZUZUVIZ_CLI_OPTIONS_FILE_OPTIONS_H

#include <string>
#include <vector>

#include "cli/batch/file_batch.h"

namespace CLI {
class App;
}

namespace zuzuviz::cli {

// The input files, one or more, as positional arguments.
void AddInputs(CLI::App* command, std::vector<std::string>& inputs);

// The inputs, -o, --out-dir, --format, --in-place, -f/--force, --quality,
// --compression, --lossless, --heif-bit-depth and the batch group.
void AddFileOptions(CLI::App* command, FileSettings& settings);

}  // namespace zuzuviz::cli

#endif
