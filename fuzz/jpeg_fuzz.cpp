// Feeds arbitrary bytes to the JPEG decoder as the tool reads a JPEG file:
// the stream walk, libjpeg, the CMYK and YCCK conversion (through the
// file's ICC profile or the formula) and the EXIF orientation (see
// decoder_checks.h for what every input must keep); then writes the
// picture as JPEG and as PNG and reads both back.
#include <cstddef>
#include <cstdint>

#include "fuzz/decoder_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuzuviz::fuzzing;
    CheckDecoding(kJpegFormat, data, size, TargetDecodeOptions());
    return 0;
}
