// Feeds arbitrary bytes to the HEIF and AVIF decoder as the tool reads such a file
// (see decoder_checks.h for what every input must keep); then writes it losslessly in its own container
// and as PNG, and reads them back.
#include <cstddef>
#include <cstdint>

#include "fuzz/decoder_formats.h"
#include "fuzz/format_targets.h"

// x265 3.5 keeps a block of its 10-bit encoder's for good, and libheif
// 1.15's AV1 decoder does not release the data it wrapped for dav1d when
// dav1d refuses it (an empty coded image); the leaks are the libraries',
// not a decoder's.  The block is dav1d's own allocation, and a fast
// unwind sees no frame of libheif's above it.
extern "C" const char* __lsan_default_suppressions() { return "leak:x265_malloc\nleak:libdav1d.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuzuviz::fuzzing;
    CheckDecoding(kHeifFormat, data, size, TargetDecodeOptions());
    return 0;
}
