// Feeds arbitrary bytes to the TIFF decoder as the tool reads a TIFF file,
// as its first page and as its second (see decoder_checks.h for what every
// input must keep); then writes the picture as TIFF and as PNG and reads
// both back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/tiff_codec.h"
#include "fuzz/decoder_checks.h"

namespace {

using zuzuviz::codecs::Picture;

bool EncodeTiffFile(const Picture& picture, std::vector<std::uint8_t>& file, std::string& error) {
    return zuzuviz::codecs::EncodeTiff(picture, {}, file, error) == zuzuviz::codecs::EncodeStatus::Ok;
}

// Any libtiff complaint refuses a TIFF: --accept-damaged changes nothing.
constexpr zuzuviz::fuzzing::FormatUnderTest kTiff = {
    "tiff_fuzz",
    zuzuviz::codecs::DecodeTiff,
    false,
    EncodeTiffFile,
    [](const Picture&) { return true; },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zuzuviz::codecs::DecodeOptions options;
    options.pixelLimit = zuzuviz::fuzzing::kDecoderPixelLimit;
    zuzuviz::fuzzing::CheckDecoding(kTiff, data, size, options);
    options.page = 2;
    zuzuviz::fuzzing::CheckDecoding(kTiff, data, size, options);
    return 0;
}
