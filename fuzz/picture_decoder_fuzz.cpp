// Feeds arbitrary bytes to the tool's decoders: BMP, PNG and JPEG as their
// first bytes say, anything else to all three.  Half the inputs (by their
// length) are read with --accept-damaged.
//
// Beyond surviving the sanitizers, every input must keep these promises:
// - a refusal leaves the picture without pixels;
// - a picture read has pixels within the pixel limit, every one of which
//   can be read;
// - it turns upright by its EXIF, encodes as PNG and that PNG decodes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/bmp_codec.h"
#include "codecs/exif_orientation.h"
#include "codecs/jpeg_codec.h"
#include "codecs/png_codec.h"
#include "fuzz/fuzz_support.h"

namespace {

using zuzuviz::codecs::DecodeOptions;
using zuzuviz::codecs::DecodeResult;
using zuzuviz::codecs::Picture;

// Small enough that the search never waits on gigabytes.
constexpr std::uint64_t kPixelLimit = std::uint64_t{1} << 20;

[[noreturn]] void Broken(const char* promise) {
    zuzuviz::fuzzing::Broken("picture_decoder_fuzz", promise);
}

using Decoder = DecodeResult (*)(const std::uint8_t*, std::size_t, const DecodeOptions&, Picture&);

void Check(Decoder decode, const std::uint8_t* data, std::size_t size, const DecodeOptions& options) {
    Picture picture;
    const DecodeResult result = decode(data, size, options, picture);
    if (!result.ok()) {
        if (!picture.Empty()) Broken("a refusal leaves the picture without pixels");
        return;
    }
    if (picture.Empty()) Broken("a picture read has pixels");
    if (std::uint64_t{picture.Width()} * picture.Height() > kPixelLimit) Broken("a picture read is within the limit");
    // Every byte read, so that the sanitizers see any that lies outside.
    unsigned sum = 0;
    for (std::size_t i = 0; i < picture.ByteCount(); ++i) sum += picture.Data()[i];
    volatile unsigned sink = sum;
    (void)sink;

    bool turned = false;
    if (!zuzuviz::codecs::TurnUpright(picture, &turned).ok()) return;  // out of memory only
    std::vector<std::uint8_t> png;
    std::string error;
    if (zuzuviz::codecs::EncodePng(picture, {}, png, error) != zuzuviz::codecs::EncodeStatus::Ok) {
        Broken("a picture read encodes as PNG");
    }
    Picture again;
    if (!zuzuviz::codecs::DecodePng(png.data(), png.size(), options, again).ok()) Broken("its PNG decodes");
    if (again.Width() != picture.Width() || again.Height() != picture.Height()) Broken("its PNG keeps its size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DecodeOptions options;
    options.pixelLimit = kPixelLimit;
    options.acceptDamaged = size % 2 == 1;
    const bool png = size >= 4 && data[0] == 0x89 && data[1] == 'P';
    const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8;
    if (png || !jpeg) Check(zuzuviz::codecs::DecodePng, data, size, options);
    if (jpeg || !png) Check(zuzuviz::codecs::DecodeJpeg, data, size, options);
    if (!png && !jpeg) Check(zuzuviz::codecs::DecodeBmp, data, size, options);
    return 0;
}
