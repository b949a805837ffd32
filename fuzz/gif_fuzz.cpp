// Feeds arbitrary bytes to the GIF decoder as the tool reads such a file
// (see decoder_checks.h for what every input must keep); then writes it as GIF when it fits 256 colours
// and as PNG, and reads them back.
#include <cstddef>
#include <cstdint>

#include "fuzz/decoder_formats.h"
#include "fuzz/format_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuzuviz::fuzzing;
    CheckDecoding(kGifFormat, data, size, TargetDecodeOptions());
    return 0;
}
