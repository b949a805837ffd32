// WebP decoding and encoding: lossless exact (transparent colours too),
// lossy close, grey and 16-bit pictures made 8-bit colour, the kind kept
// from a lossless source, metadata, and the files refused.
#include <gtest/gtest.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codecs/webp_codec.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/cli/tiff_fixtures.h"

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;
using codecs::WebpKind;

std::vector<std::uint8_t> Encode(const codecs::Picture& picture, WebpKind kind, int quality = 0,
                                 std::vector<std::string>* notes = nullptr) {
    codecs::WebpSettings settings;
    settings.kind = kind;
    settings.quality = quality;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(codecs::EncodeWebp(picture, settings, bytes, error, notes), codecs::EncodeStatus::Ok) << error;
    KeepAsFuzzSeed(bytes, "webp_fuzz");
    return bytes;
}

codecs::DecodeResult Decode(const std::vector<std::uint8_t>& bytes, codecs::Picture& picture,
                            const codecs::DecodeOptions& options = {}) {
    return codecs::DecodeWebp(bytes.data(), bytes.size(), options, picture);
}

bool IsLossless(const std::vector<std::uint8_t>& webp) {
    const char* lossless = "VP8L";
    return std::search(webp.begin(), webp.end(), lossless, lossless + 4) != webp.end();
}

TEST(WebpCodec, LosslessKeepsEverySampleAndTheColourUnderTransparency) {
    codecs::Picture picture;
    FillSamples(picture, 23, 11, 4, 8, [](std::uint32_t x, std::uint32_t y, unsigned c) -> std::uint32_t {
        if (c == 3) return x % 4 == 0 ? 0 : (x * 37 + y) & 0xFF;
        return (x * 11 + y * 23 + c * 91) & 0xFF;
    });
    const std::vector<std::uint8_t> bytes = Encode(picture, WebpKind::Lossless);
    EXPECT_TRUE(IsLossless(bytes));
    codecs::Picture back;
    ASSERT_TRUE(Decode(bytes, back).ok());
    EXPECT_EQ(back.info.layout, codecs::PixelLayout::Rgba);
    EXPECT_TRUE(back.info.webpLossless);
    ASSERT_EQ(back.Channels(), 4u);
    ASSERT_EQ(back.ByteCount(), picture.ByteCount());
    EXPECT_EQ(std::memcmp(back.Data(), picture.Data(), picture.ByteCount()), 0);
}

TEST(WebpCodec, LossyIsCloseAndLosslessSourcesStayLossless) {
    codecs::Picture picture;
    FillPicture(picture, 32, 32, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(4 * x), static_cast<std::uint8_t>(4 * y), 120};
    });
    const std::vector<std::uint8_t> lossy = Encode(picture, WebpKind::Default);
    EXPECT_FALSE(IsLossless(lossy));
    codecs::Picture back;
    ASSERT_TRUE(Decode(lossy, back).ok());
    ASSERT_EQ(back.Channels(), 3u);
    EXPECT_FALSE(back.info.webpLossless);
    int worst = 0;
    for (std::size_t i = 0; i < picture.ByteCount(); ++i) {
        worst = std::max(worst, std::abs(int{back.Data()[i]} - int{picture.Data()[i]}));
    }
    EXPECT_LE(worst, 12);  // a smooth gradient at quality 90

    // Read from a lossless file, written lossless unless a quality is asked for.
    const std::vector<std::uint8_t> lossless = Encode(picture, WebpKind::Lossless);
    ASSERT_TRUE(Decode(lossless, back).ok());
    EXPECT_TRUE(IsLossless(Encode(back, WebpKind::Default)));
    EXPECT_FALSE(IsLossless(Encode(back, WebpKind::Default, 80)));
    EXPECT_FALSE(IsLossless(Encode(back, WebpKind::Lossy)));
}

TEST(WebpCodec, GreyAndSixteenBitPicturesAreWrittenAsEightBitColour) {
    codecs::Picture grey;
    FillSamples(grey, 5, 4, 2, 16, [](std::uint32_t x, std::uint32_t y, unsigned c) {
        return c == 1 ? 0x8080u : 0x12FFu + 0x100u * x + y;  // 0x12FF is 18.92 at 8 bits
    });
    std::vector<std::string> notes;
    const std::vector<std::uint8_t> bytes = Encode(grey, WebpKind::Lossless, 0, &notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("8 bits"), std::string::npos) << notes[0];
    codecs::Picture back;
    ASSERT_TRUE(Decode(bytes, back).ok());
    ASSERT_EQ(back.Channels(), 4u);
    ASSERT_EQ(back.BitsPerSample(), 8u);
    EXPECT_EQ(PictureAt(back, 0, 0), (Rgb{19, 19, 19}));  // rounded, not the high byte
    EXPECT_EQ(PictureAt(back, 4, 3), (Rgb{23, 23, 23}));  // 0x1702 is 22.92
    EXPECT_EQ(SampleAt(back, 2, 2, 3), 128u);
}

TEST(WebpCodec, ProfileAndExifTravelInTheirChunks) {
    codecs::Picture picture;
    FillPicture(picture, 8, 8, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y), 7};
    });
    picture.info.iccProfile = IccProfile("RGB ", 3000);
    picture.info.exif = ExifData();
    codecs::Picture back;
    ASSERT_TRUE(Decode(Encode(picture, WebpKind::Lossy), back).ok());
    EXPECT_EQ(back.info.iccProfile, picture.info.iccProfile);
    EXPECT_EQ(back.info.exif, picture.info.exif);
    // A grey profile does not describe WebP's colour samples.
    picture.info.iccProfile = IccProfile("GRAY");
    ASSERT_TRUE(Decode(Encode(picture, WebpKind::Lossy), back).ok());
    EXPECT_TRUE(back.info.iccProfile.empty());
}

void PutLittle32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (unsigned i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void FixRiffSize(std::vector<std::uint8_t>& webp) { PutLittle32(webp, 4, static_cast<std::uint32_t>(webp.size() - 8)); }

// A RIFF container whose sizes, chunks or flags disagree is damage, as
// webpinfo judges it; accepted, the picture is read as libwebp reads it.
TEST(WebpCodec, InconsistentContainersAreDamage) {
    codecs::Picture picture;
    FillPicture(picture, 6, 5, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 40), 9, static_cast<std::uint8_t>(y)};
    });
    const std::vector<std::uint8_t> simple = Encode(picture, WebpKind::Lossless);
    picture.info.exif = ExifData();
    const std::vector<std::uint8_t> extended = Encode(picture, WebpKind::Lossless);
    ASSERT_EQ(std::memcmp(extended.data() + 12, "VP8X", 4), 0);
    const std::uint8_t exifFlag = 0x08;
    const std::uint8_t profileFlag = 0x20;

    std::vector<std::uint8_t> odd = simple;
    odd.push_back(0);
    PutLittle32(odd, 4, static_cast<std::uint32_t>(odd.size() - 8));  // odd, and one byte past the image chunk
    std::vector<std::uint8_t> twoImages = simple;
    twoImages.insert(twoImages.end(), simple.begin() + 12, simple.end());
    FixRiffSize(twoImages);
    std::vector<std::uint8_t> unannounced = extended;
    unannounced[20] &= static_cast<std::uint8_t>(~exifFlag);
    std::vector<std::uint8_t> missingProfile = extended;
    missingProfile[20] |= profileFlag;
    std::vector<std::uint8_t> pastEnd = extended;
    pastEnd.insert(pastEnd.end(), {'E', 'X', 'I', 'F', 0xE8, 0x03, 0, 0, 'M', 'M', 0, '*'});
    FixRiffSize(pastEnd);

    struct Case {
        const char* name;
        const std::vector<std::uint8_t>& file;
        const char* detail;
    };
    const Case cases[] = {
        {"odd size", odd, "an odd RIFF size"},
        {"two images", twoImages, "more than one image chunk"},
        {"unannounced EXIF", unannounced, "an EXIF chunk its header does not announce"},
        {"missing profile", missingProfile, "its header announces an ICCP chunk it lacks"},
        {"chunk past the end", pastEnd, "its EXIF chunk runs past the end of the RIFF data"},
    };
    codecs::DecodeOptions accept;
    accept.acceptDamaged = true;
    for (const Case& c : cases) {
        codecs::Picture back;
        const codecs::DecodeResult result = Decode(c.file, back);
        EXPECT_EQ(result.status, DecodeStatus::Damaged) << c.name;
        EXPECT_EQ(result.detail, c.detail) << c.name;
        ASSERT_TRUE(Decode(c.file, back, accept).ok()) << c.name;
        ASSERT_FALSE(back.info.damage.empty());
        EXPECT_EQ(back.info.damage.front(), c.detail);
        ASSERT_EQ(back.ByteCount(), picture.ByteCount());
        EXPECT_EQ(std::memcmp(back.Data(), picture.Data(), picture.ByteCount()), 0) << c.name;
    }
    // Bytes after the RIFF data are not the container's.
    std::vector<std::uint8_t> trailing = extended;
    trailing.insert(trailing.end(), 6, 'x');
    codecs::Picture back;
    ASSERT_TRUE(Decode(trailing, back).ok());
    EXPECT_TRUE(back.info.damage.empty());
    EXPECT_EQ(back.info.exif, picture.info.exif);
}

std::vector<std::uint8_t> AnimatedWebp() {
    WebPAnimEncoderOptions options;
    EXPECT_TRUE(WebPAnimEncoderOptionsInit(&options));
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(4, 4, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    std::vector<std::uint8_t> rgba(4 * 4 * 4, 200);
    for (int frame = 0; frame < 2; ++frame) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.width = 4;
        picture.height = 4;
        picture.use_argb = 1;
        rgba[0] = static_cast<std::uint8_t>(frame * 100);
        WebPPictureImportRGBA(&picture, rgba.data(), 16);
        EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &picture, frame * 100, &config));
        WebPPictureFree(&picture);
    }
    WebPAnimEncoderAdd(encoder, nullptr, 200, nullptr);
    WebPData data;
    WebPDataInit(&data);
    EXPECT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
    std::vector<std::uint8_t> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

TEST(WebpCodec, RefusesWhatItCannotHold) {
    codecs::Picture picture;
    FillPicture(picture, 8, 8, [](int x, int) { return Rgb{static_cast<std::uint8_t>(x), 0, 0}; });
    const std::vector<std::uint8_t> bytes = Encode(picture, WebpKind::Lossy);
    codecs::Picture back;
    const std::vector<std::uint8_t> text(20, 'x');
    EXPECT_EQ(Decode(text, back).status, DecodeStatus::NotAnImage);
    const codecs::DecodeResult cut = Decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 10), back);
    EXPECT_EQ(cut.status, DecodeStatus::Damaged);
    EXPECT_TRUE(back.Empty());
    const codecs::DecodeResult animated = Decode(AnimatedWebp(), back);
    EXPECT_EQ(animated.status, DecodeStatus::UnsupportedLayout);
    EXPECT_EQ(animated.detail, "animated WebP");
    codecs::DecodeOptions limited;
    limited.pixelLimit = 63;
    EXPECT_EQ(Decode(bytes, back, limited).status, DecodeStatus::OverPixelLimit);

    codecs::Picture wide;
    ASSERT_TRUE(wide.Allocate(codecs::kWebpLargestSide + 1, 1, 3, 8).ok());
    std::memset(wide.Data(), 0, wide.ByteCount());
    std::vector<std::uint8_t> out = {1};
    std::string error;
    EXPECT_EQ(codecs::EncodeWebp(wide, {}, out, error), codecs::EncodeStatus::Failed);
    EXPECT_NE(error.find("16383"), std::string::npos) << error;
    EXPECT_TRUE(out.empty());
    codecs::WebpSettings bad;
    bad.quality = 101;
    EXPECT_EQ(codecs::EncodeWebp(picture, bad, out, error), codecs::EncodeStatus::BadOption);
    EXPECT_EQ(codecs::EncodeWebp(codecs::Picture(), {}, out, error), codecs::EncodeStatus::NoImage);
}

}  // namespace
}  // namespace zuzuviz::testing
