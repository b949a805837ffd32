// Feeds arbitrary bytes to the TIFF decoder as the tool reads a TIFF file,
// as its first page and as its second (see decoder_checks.h for what every
// input must keep); then writes the picture as TIFF and as PNG and reads
// both back.
#include <cstddef>
#include <cstdint>

#include "fuzz/decoder_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuzuviz::fuzzing;
    zuzuviz::codecs::DecodeOptions options = TargetDecodeOptions();
    CheckDecoding(kTiffFormat, data, size, options);
    options.page = 2;
    CheckDecoding(kTiffFormat, data, size, options);
    return 0;
}
