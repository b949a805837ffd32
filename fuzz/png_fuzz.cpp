// Feeds arbitrary bytes to the PNG decoder as the tool reads a PNG file
// (see decoder_checks.h for what every input must keep), then writes the
// picture as PNG and reads it back.
#include <cstddef>
#include <cstdint>

#include "fuzz/decoder_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuzuviz::fuzzing;
    CheckDecoding(kPngFormat, data, size, TargetDecodeOptions());
    return 0;
}
