// Feeds arbitrary bytes to the WebP decoder as the tool reads a WebP file
// (see decoder_checks.h for what every input must keep); then writes the
// picture as WebP, lossless when the file was, and as PNG and reads both
// back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/webp_codec.h"
#include "fuzz/decoder_checks.h"

namespace {

using zuzuviz::codecs::Picture;

bool EncodeWebpFile(const Picture& picture, std::vector<std::uint8_t>& file, std::string& error) {
    return zuzuviz::codecs::EncodeWebp(picture, {}, file, error) == zuzuviz::codecs::EncodeStatus::Ok;
}

// WebP has no damage to accept: libwebp reads a file whole or not at all.
constexpr zuzuviz::fuzzing::FormatUnderTest kWebp = {
    "webp_fuzz",
    zuzuviz::codecs::DecodeWebp,
    false,
    EncodeWebpFile,
    [](const Picture& readBack) { return readBack.info.webpLossless; },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zuzuviz::codecs::DecodeOptions options;
    options.pixelLimit = zuzuviz::fuzzing::kDecoderPixelLimit;
    zuzuviz::fuzzing::CheckDecoding(kWebp, data, size, options);
    return 0;
}
