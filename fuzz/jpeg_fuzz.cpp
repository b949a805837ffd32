// Feeds arbitrary bytes to the JPEG decoder as the tool reads a JPEG file:
// the stream walk, libjpeg, the CMYK and YCCK conversion (through the
// file's ICC profile or the formula) and the EXIF orientation (see
// decoder_checks.h for what every input must keep); then writes the
// picture as JPEG and as PNG and reads both back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/jpeg_codec.h"
#include "fuzz/decoder_checks.h"

namespace {

using zuzuviz::codecs::Picture;

bool EncodeJpegFile(const Picture& picture, std::vector<std::uint8_t>& file, std::string& error) {
    return zuzuviz::codecs::EncodeJpeg(picture, {}, file, error) == zuzuviz::codecs::EncodeStatus::Ok;
}

constexpr zuzuviz::fuzzing::FormatUnderTest kJpeg = {
    "jpeg_fuzz",
    zuzuviz::codecs::DecodeJpeg,
    true,
    EncodeJpegFile,
    [](const Picture&) { return false; },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zuzuviz::codecs::DecodeOptions options;
    options.pixelLimit = zuzuviz::fuzzing::kDecoderPixelLimit;
    zuzuviz::fuzzing::CheckDecoding(kJpeg, data, size, options);
    return 0;
}
