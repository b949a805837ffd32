// Feeds arbitrary bytes to the PNG decoder as the tool reads a PNG file
// (see decoder_checks.h for what every input must keep), then writes the
// picture as PNG and reads it back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/png_codec.h"
#include "fuzz/decoder_checks.h"

namespace {

using zuzuviz::codecs::Picture;

constexpr zuzuviz::fuzzing::FormatUnderTest kPng = {
    "png_fuzz",
    zuzuviz::codecs::DecodePng,
    true,
    zuzuviz::fuzzing::EncodePngFile,
    [](const Picture&) { return true; },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zuzuviz::codecs::DecodeOptions options;
    options.pixelLimit = zuzuviz::fuzzing::kDecoderPixelLimit;
    zuzuviz::fuzzing::CheckDecoding(kPng, data, size, options);
    return 0;
}
