// Feeds arbitrary bytes to the camera raw decoder as the tool reads such a file
// (see decoder_checks.h for what every input must keep); then writes it
// as PNG and reads it back.
#include <cstddef>
#include <cstdint>

#include "fuzz/decoder_formats.h"
#include "fuzz/format_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuzuviz::fuzzing;
    CheckDecoding(kRawFormat, data, size, TargetDecodeOptions());
    return 0;
}
