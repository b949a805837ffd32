// HEIF and AVIF decoding and encoding: lossless exact at 8 bits and to 10
// bits from 16, lossy close, alpha, the profile and EXIF data carried, the
// file's own turns applied, the images of a collection, damaged files, and
// libheif's own tool as a peer.
#include <gtest/gtest.h>
#include <libheif/heif.h>

#include "codecs/cmyk_conversion.h"
#include "codecs/exif_metadata.h"
#include "codecs/heif_codec.h"
#include "codecs/png_codec.h"
#include "tests/cli/metadata_fixtures.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/cli/tiff_fixtures.h"
#include "tests/formats/format_fixtures.h"
#include "tests/formats/page_fixtures.h"

// x265 3.5 keeps a block of its 10-bit encoder's for good (even when it
// encodes at 8 bits); the leak is the library's.
extern "C" const char* __lsan_default_suppressions() { return "leak:x265_malloc\n"; }

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;
using codecs::FileFormat;

std::vector<std::uint8_t> Encode(const codecs::Picture& picture, FileFormat container, bool lossless, int quality = 0) {
    codecs::HeifSettings settings;
    settings.container = container;
    settings.lossless = lossless;
    settings.quality = quality;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(codecs::EncodeHeif(picture, settings, bytes, error), codecs::EncodeStatus::Ok) << error;
    KeepAsFuzzSeed(bytes, "heif_fuzz");
    return bytes;
}

codecs::DecodeResult Decode(const std::vector<std::uint8_t>& bytes, codecs::Picture& picture,
                            codecs::DecodeOptions options = {}) {
    return codecs::DecodeHeif(bytes.data(), bytes.size(), options, picture);
}

void Fill(codecs::Picture& picture, std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bits,
          std::uint32_t seed = 0) {
    const std::uint32_t max = bits == 16 ? 65535 : 255;
    FillSamples(picture, width, height, channels, bits, [=](std::uint32_t x, std::uint32_t y, unsigned c) {
        return (x * 2011 + y * 977 + c * 31337 + seed) % (max + 1);
    });
}

TEST(HeifCodec, LosslessKeepsEverySample) {
    for (FileFormat container : {FileFormat::Heif, FileFormat::Avif}) {
        for (unsigned channels : {3u, 4u}) {
            SCOPED_TRACE((container == FileFormat::Heif ? "HEIC, " : "AVIF, ") + std::to_string(channels));
            codecs::Picture picture;
            Fill(picture, 24, 16, channels, 8);
            const std::vector<std::uint8_t> bytes = Encode(picture, container, true);
            EXPECT_EQ(codecs::HeifFormatOf(bytes.data(), bytes.size()), container);
            codecs::Picture back;
            ASSERT_TRUE(Decode(bytes, back).ok());
            EXPECT_TRUE(SameSamples(picture, back));
            EXPECT_EQ(back.info.sourceFormat, container);
            EXPECT_EQ(back.info.layout, channels == 4 ? codecs::PixelLayout::Rgba : codecs::PixelLayout::Rgb);
        }
    }
}

TEST(HeifCodec, SixteenBitsGoToTenAndComeBackAsSixteen) {
    codecs::Picture picture;
    Fill(picture, 16, 8, 3, 16);
    codecs::Picture back;
    ASSERT_TRUE(Decode(Encode(picture, FileFormat::Heif, true), back).ok());
    ASSERT_EQ(back.BitsPerSample(), 16u);
    for (std::uint32_t y = 0; y < 8; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            const std::uint32_t ten = (SampleAt(picture, x, y, 1) * 1023 + 32767) / 65535;
            ASSERT_EQ(SampleAt(back, x, y, 1), (ten * 65535 + 511) / 1023) << x << ", " << y;
        }
    }
}

// AVIF keeps 16-bit pictures at 12 bits: the AV1 encoder fails at 10 (an
// abort or a crash inside libaom), so 10 is refused before it is called.
TEST(HeifCodec, SixteenBitAvifGoesToTwelveAndTenIsRefused) {
    codecs::Picture picture;
    Fill(picture, 16, 8, 3, 16);
    for (bool lossless : {true, false}) {
        SCOPED_TRACE(lossless ? "lossless" : "lossy");
        codecs::Picture back;
        ASSERT_TRUE(Decode(Encode(picture, FileFormat::Avif, lossless), back).ok());
        ASSERT_EQ(back.BitsPerSample(), 16u);
        if (!lossless) continue;
        for (std::uint32_t y = 0; y < 8; ++y) {
            for (std::uint32_t x = 0; x < 16; ++x) {
                const std::uint32_t twelve = (SampleAt(picture, x, y, 1) * 4095 + 32767) / 65535;
                ASSERT_EQ(SampleAt(back, x, y, 1), (twelve * 65535 + 2047) / 4095) << x << ", " << y;
            }
        }
    }
    codecs::HeifSettings settings;
    settings.container = FileFormat::Avif;
    settings.bitDepth = 10;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(codecs::EncodeHeif(picture, settings, bytes, error), codecs::EncodeStatus::Failed);
    EXPECT_NE(error.find("10-bit AVIF"), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
}

TEST(HeifCodec, LossyIsCloseAndCarriesTheProfileAndExif) {
    codecs::Picture picture;
    FillSamples(picture, 64, 48, 3, 8, [](std::uint32_t x, std::uint32_t y, unsigned c) { return x * 2 + y + c * 40; });
    picture.info.iccProfile = codecs::SrgbProfile();
    ExifFixture exif;
    exif.orientation = 1;
    picture.info.exif = ExifBytes(exif);
    for (FileFormat container : {FileFormat::Heif, FileFormat::Avif}) {
        codecs::Picture back;
        ASSERT_TRUE(Decode(Encode(picture, container, false, 90), back).ok());
        EXPECT_LE(LargestDifference(picture, back), 12u);
        EXPECT_EQ(back.info.iccProfile, picture.info.iccProfile);
        ASSERT_FALSE(back.info.exif.empty());
        EXPECT_EQ(codecs::ExifOrientation(back.info.exif), 1u);
    }
}

TEST(HeifCodec, TheFilesTurnsAreAppliedAndItsExifThenSaysUpright) {
    codecs::Picture picture;
    Fill(picture, 6, 4, 3, 8);
    ExifFixture exif;
    exif.orientation = 6;  // as a phone writes it beside its irot
    const std::vector<std::uint8_t> turned = LibheifFile({&picture}, heif_orientation_rotate_90_cw, 0, ExifBytes(exif));
    codecs::Picture back;
    ASSERT_TRUE(Decode(turned, back).ok());
    ASSERT_EQ(back.Width(), 4u);
    ASSERT_EQ(back.Height(), 6u);
    for (std::uint32_t y = 0; y < 6; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            EXPECT_NEAR(SampleAt(back, x, y, 1), SampleAt(picture, y, 3 - x, 1), 1) << x << ", " << y;
        }
    }
    EXPECT_EQ(codecs::ExifOrientation(back.info.exif), 1u) << "the picture is not turned twice";
    codecs::DecodeOptions keep;
    keep.keepOrientation = true;
    ASSERT_TRUE(Decode(turned, back, keep).ok());
    ASSERT_EQ(back.Width(), 6u);
    EXPECT_LE(LargestDifference(picture, back), 1u);
}

TEST(HeifCodec, TheImagesOfACollectionArePagesThePrimaryFirst) {
    codecs::Picture first, primary;
    Fill(first, 8, 8, 3, 8, 1);
    Fill(primary, 10, 6, 3, 8, 2);
    const std::vector<std::uint8_t> collection = LibheifFile({&first, &primary}, heif_orientation_normal, 1);
    codecs::Picture back;
    ASSERT_TRUE(Decode(collection, back).ok());
    ASSERT_EQ(back.Width(), 10u);
    EXPECT_LE(LargestDifference(back, primary), 1u);
    EXPECT_EQ(back.info.notes,
              std::vector<std::string>{"the primary image read, of 2 in the file; --page N for another"});
    codecs::DecodeOptions page;
    page.page = 2;
    ASSERT_TRUE(Decode(collection, back, page).ok());
    ASSERT_EQ(back.Width(), 8u);
    EXPECT_LE(LargestDifference(back, first), 1u);
    page.page = 3;
    EXPECT_EQ(Decode(collection, back, page).status, DecodeStatus::NoSuchPage);
}

TEST(HeifCodec, DamagedFilesAreRefusedAndSizesChecked) {
    codecs::Picture picture;
    Fill(picture, 64, 64, 3, 8);
    const std::vector<std::uint8_t> whole = Encode(picture, FileFormat::Heif, false);
    codecs::Picture back;
    for (std::size_t keep : {whole.size() / 4, whole.size() * 3 / 4, whole.size() - 1}) {
        SCOPED_TRACE(keep);
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(keep));
        const codecs::DecodeResult result = Decode(cut, back);
        EXPECT_EQ(result.status, DecodeStatus::Damaged) << result.detail;
        EXPECT_TRUE(back.Empty());
    }
    codecs::DecodeOptions small;
    small.pixelLimit = 64 * 64 - 1;
    EXPECT_EQ(Decode(whole, back, small).status, DecodeStatus::OverPixelLimit);

    // A fuzz finding: a grid that declares 16 x 8 and is composed 16 x 17160
    // from its descriptor, past any limit its declared size passed.
    const std::vector<std::uint8_t> grid = ReadFile(ZUZUVIZ_FORMAT_REGRESSIONS "/heif-grid-past-its-size.heic");
    for (const bool accept : {false, true}) {
        codecs::DecodeOptions options;
        options.acceptDamaged = accept;
        const codecs::DecodeResult result = Decode(grid, back, options);
        EXPECT_EQ(result.status, DecodeStatus::Damaged) << result.detail;
        EXPECT_NE(result.detail.find("larger than the size it declares"), std::string::npos) << result.detail;
        EXPECT_TRUE(back.Empty());
    }

    const struct {
        const char* brands;
        std::optional<FileFormat> format;
    } sniffed[] = {
        {"heic\0\0\0\0mif1heic", FileFormat::Heif}, {"avif\0\0\0\0mif1avif", FileFormat::Avif},
        {"mif1\0\0\0\0mif1avif", FileFormat::Avif}, {"mif1\0\0\0\0mif1heic", FileFormat::Heif},
        {"isom\0\0\0\0isomiso2", std::nullopt},     {"crx \0\0\0\0crx isom", std::nullopt},
    };
    for (const auto& s : sniffed) {
        std::vector<std::uint8_t> head = {0, 0, 0, 24, 'f', 't', 'y', 'p'};
        head.insert(head.end(), s.brands, s.brands + 16);
        EXPECT_EQ(codecs::HeifFormatOf(head.data(), head.size()), s.format) << s.brands;
    }
}

TEST(HeifCodec, LibheifsToolReadsWhatIsWritten) {
    if (!HaveProgram("heif-convert")) GTEST_SKIP() << "heif-convert (libheif-examples) is missing";
    codecs::Picture picture;
    Fill(picture, 20, 12, 4, 8);
    const std::string ours = ScratchPath("ours.heic");
    const std::string theirs = ScratchPath("theirs.png");
    WriteFile(ours, Encode(picture, FileFormat::Heif, true));
    ASSERT_EQ(RunCommand("heif-convert " + ours + " " + theirs + " >/dev/null 2>&1"), 0);
    const std::vector<std::uint8_t> png = ReadFile(theirs);
    codecs::Picture peer;
    ASSERT_TRUE(codecs::DecodePng(png.data(), png.size(), {}, peer).ok());
    EXPECT_TRUE(SameSamples(picture, peer));
}

}  // namespace
}  // namespace zuzuviz::testing
