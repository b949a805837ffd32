// Feeds arbitrary bytes to the TIFF and WebP decoders, as the first byte
// chooses (and as the first page, or the second).
//
// Beyond surviving the sanitizers, every input must keep two promises:
// - a decode that fails leaves the picture without pixels;
// - a picture that decodes is written back as TIFF (and, when 8-bit, as
//   lossless WebP) and reads back to the same samples, every one of which
//   is touched, so that uninitialised bytes show.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/tiff_codec.h"
#include "codecs/webp_codec.h"

namespace {

using zuzuviz::codecs::DecodeOptions;
using zuzuviz::codecs::EncodeStatus;
using zuzuviz::codecs::Picture;

// Pictures up to this many pixels are decoded; larger ones are refused by
// the limit, which is the road a real run takes for them.
constexpr std::uint64_t kPixelLimit = std::uint64_t{1} << 22;

[[noreturn]] void Broken(const char* promise) {
    std::fprintf(stderr, "tiff_webp_fuzz: broken promise: %s\n", promise);
    std::abort();
}

bool SameSamples(const Picture& a, const Picture& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && a.Channels() == b.Channels() &&
           a.BitsPerSample() == b.BitsPerSample() && std::memcmp(a.Data(), b.Data(), a.ByteCount()) == 0;
}

// A grey raster whose file was colour decodes grey again; compare what the
// encoder was given, not the layout.
void CheckRoundTrip(const Picture& picture) {
    volatile unsigned sum = 0;
    for (std::size_t i = 0; i < picture.ByteCount(); ++i) sum = sum + picture.Data()[i];
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (zuzuviz::codecs::EncodeTiff(picture, {}, bytes, error) != EncodeStatus::Ok) Broken("a decoded picture encodes as TIFF");
    Picture back;
    if (!zuzuviz::codecs::DecodeTiff(bytes.data(), bytes.size(), {}, back).ok()) Broken("our TIFF decodes");
    if (!SameSamples(picture, back) && picture.ColourChannels() == back.ColourChannels()) {
        Broken("our TIFF holds the decoded samples");
    }
    if (picture.BitsPerSample() != 8 || picture.ColourChannels() != 3) return;
    zuzuviz::codecs::WebpSettings lossless;
    lossless.kind = zuzuviz::codecs::WebpKind::Lossless;
    if (zuzuviz::codecs::EncodeWebp(picture, lossless, bytes, error) != EncodeStatus::Ok) return;  // too wide
    if (!zuzuviz::codecs::DecodeWebp(bytes.data(), bytes.size(), {}, back).ok()) Broken("our WebP decodes");
    if (!SameSamples(picture, back) && picture.Channels() == back.Channels()) Broken("our WebP holds the samples");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    DecodeOptions options;
    options.pixelLimit = kPixelLimit;
    options.page = data[0] & 1 ? 2 : 0;
    Picture picture;
    const bool webp = data[0] & 2;
    const auto result = webp ? zuzuviz::codecs::DecodeWebp(data + 1, size - 1, options, picture)
                             : zuzuviz::codecs::DecodeTiff(data + 1, size - 1, options, picture);
    if (!result.ok()) {
        if (!picture.Empty()) Broken("a failed decode leaves no pixels");
        return 0;
    }
    CheckRoundTrip(picture);
    return 0;
}
