// Feeds arbitrary bytes to the WebP decoder as the tool reads a WebP file
// (see decoder_checks.h for what every input must keep); then writes the
// picture as WebP, lossless when the file was, and as PNG and reads both
// back.
#include <cstddef>
#include <cstdint>

#include "fuzz/decoder_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuzuviz::fuzzing;
    CheckDecoding(kWebpFormat, data, size, TargetDecodeOptions());
    return 0;
}
