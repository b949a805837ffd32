// Camera raw through LibRaw, on DNG files written here: the mosaic (not
// the preview) rendered at 16 bits, the orientation applied, the shot's
// EXIF data, the tone curve option, the files told apart from TIFFs,
// damaged and oversized ones refused, and LibRaw's own dcraw_emu as the
// peer at the same settings.
#include <gtest/gtest.h>

#include <libexif/exif-data.h>

#include "codecs/exif_metadata.h"
#include "codecs/raw_codec.h"
#include "codecs/tiff_codec.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/cli/tiff_fixtures.h"
#include "tests/formats/dng_fixtures.h"
#include "tests/formats/format_fixtures.h"

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;

codecs::DecodeResult Decode(const std::vector<std::uint8_t>& bytes, codecs::Picture& picture,
                            codecs::DecodeOptions options = {}) {
    return codecs::DecodeRaw(bytes.data(), bytes.size(), options, picture);
}

std::vector<std::uint8_t> Dng(const DngSpec& spec) {
    std::vector<std::uint8_t> bytes = DngBytes(spec);
    KeepAsFuzzSeed(bytes, "raw_fuzz");
    return bytes;
}

std::string ExifText(const std::vector<std::uint8_t>& exif, ExifTag tag) {
    std::vector<std::uint8_t> framed = {'E', 'x', 'i', 'f', 0, 0};
    framed.insert(framed.end(), exif.begin(), exif.end());
    ::ExifData* data = exif_data_new_from_data(framed.data(), static_cast<unsigned>(framed.size()));
    if (data == nullptr) return "";
    ExifEntry* entry = exif_data_get_entry(data, tag);
    char value[128] = "";
    if (entry != nullptr) exif_entry_get_value(entry, value, sizeof value);
    exif_data_unref(data);
    return value;
}

TEST(RawCodec, TheMosaicIsRenderedNotThePreview) {
    DngSpec spec;
    spec.previewWidth = 16;
    spec.previewHeight = 10;
    const std::vector<std::uint8_t> dng = Dng(spec);
    EXPECT_TRUE(codecs::LooksLikeRaw(dng.data(), dng.size()));
    codecs::Picture picture;
    ASSERT_TRUE(Decode(dng, picture).ok());
    EXPECT_EQ(picture.Width(), 64u);
    EXPECT_EQ(picture.Height(), 40u);
    EXPECT_EQ(picture.Channels(), 3u);
    EXPECT_EQ(picture.BitsPerSample(), 16u);
    EXPECT_EQ(picture.info.sourceFormat, codecs::FileFormat::Raw);
    EXPECT_TRUE(picture.info.damage.empty());
    ASSERT_FALSE(picture.info.exif.empty());
    EXPECT_EQ(ExifText(picture.info.exif, EXIF_TAG_MAKE), "Zuzu Optics");
    EXPECT_EQ(ExifText(picture.info.exif, EXIF_TAG_ISO_SPEED_RATINGS), "200");
    EXPECT_EQ(ExifText(picture.info.exif, EXIF_TAG_DATE_TIME_ORIGINAL), "2024:05:06 07:08:09");
    EXPECT_EQ(codecs::ExifOrientation(picture.info.exif), 1u);
    std::uint32_t brightest = 0;
    for (std::uint32_t y = 0; y < 40; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) brightest = std::max(brightest, SampleAt(picture, x, y, 1));
    }
    EXPECT_GT(brightest, 30000u) << "the rendering uses the 16-bit range";

    codecs::DecodeOptions reduced;
    reduced.reduceSixteenBit = true;
    ASSERT_TRUE(Decode(dng, picture, reduced).ok());
    EXPECT_EQ(picture.BitsPerSample(), 8u);
}

TEST(RawCodec, OrientationIsAppliedUnlessKeptAndTheCurveIsAnOption) {
    DngSpec spec;
    spec.orientation = 6;
    const std::vector<std::uint8_t> dng = Dng(spec);
    codecs::Picture picture;
    ASSERT_TRUE(Decode(dng, picture).ok());
    EXPECT_EQ(picture.Width(), 40u);
    EXPECT_EQ(picture.Height(), 64u);
    codecs::DecodeOptions keep;
    keep.keepOrientation = true;
    ASSERT_TRUE(Decode(dng, picture, keep).ok());
    EXPECT_EQ(picture.Width(), 64u);

    // Linear light is darker in the middle tones than the sRGB curve.
    codecs::Picture srgb, linear;
    codecs::DecodeOptions options;
    ASSERT_TRUE(Decode(dng, srgb, options).ok());
    options.rawGamma = codecs::RawGamma::Linear;
    ASSERT_TRUE(Decode(dng, linear, options).ok());
    std::uint64_t srgbSum = 0, linearSum = 0;
    for (std::uint32_t y = 0; y < srgb.Height(); ++y) {
        for (std::uint32_t x = 0; x < srgb.Width(); ++x) {
            srgbSum += SampleAt(srgb, x, y, 1);
            linearSum += SampleAt(linear, x, y, 1);
        }
    }
    EXPECT_LT(linearSum, srgbSum);
}

TEST(RawCodec, RawFilesAreToldApartFromOtherTiffs) {
    const std::vector<std::uint8_t> tiff = TiffBytes({TiffPage()});
    EXPECT_FALSE(codecs::LooksLikeRaw(tiff.data(), tiff.size()));
    codecs::Picture picture;
    EXPECT_EQ(Decode(tiff, picture).status, DecodeStatus::NotAnImage);
    const struct {
        const char* head;
        std::size_t length;
        bool raw;
    } heads[] = {
        {"IIRO\x08\0\0\0\0\0\0\0\0\0\0\0", 16, true},   // Olympus ORF
        {"IIU\0\x08\0\0\0\0\0\0\0\0\0\0\0", 16, true},  // Panasonic RW2
        {"FUJIFILMCCD-RAW 0201", 20, true},             // Fujifilm RAF
        {"\0\0\0\x18"
         "ftypcrx \0\0\0\x01",
         16, true},                                     // Canon CR3
        {"II*\0\x10\0\0\0CR\x02\0\0\0\0\0", 16, true},  // Canon CR2
        {"\0\0\0\x18"
         "ftypheic\0\0\0\0",
         16, false},  // HEIF
    };
    for (const auto& h : heads) {
        EXPECT_EQ(codecs::LooksLikeRaw(reinterpret_cast<const std::uint8_t*>(h.head), h.length), h.raw) << h.head;
    }
}

TEST(RawCodec, DamagedAndOversizedFilesAreRefused) {
    const std::vector<std::uint8_t> dng = Dng(DngSpec());
    codecs::Picture picture;
    codecs::DecodeOptions small;
    small.pixelLimit = 64 * 40 - 1;
    EXPECT_EQ(Decode(dng, picture, small).status, DecodeStatus::OverPixelLimit);
    EXPECT_TRUE(picture.Empty());

    // The mosaic cut off halfway.
    const std::vector<std::uint8_t> cut(dng.begin(), dng.end() - 64 * 20 * 2);
    const codecs::DecodeResult refused = Decode(cut, picture);
    EXPECT_EQ(refused.status, DecodeStatus::Damaged) << refused.detail;
    EXPECT_TRUE(picture.Empty());
    codecs::DecodeOptions accept;
    accept.acceptDamaged = true;
    // LibRaw stops at the end of the data: nothing to recover.
    EXPECT_EQ(Decode(cut, picture, accept).status, DecodeStatus::Damaged);

    const std::vector<std::uint8_t> header(dng.begin(), dng.begin() + 40);
    EXPECT_NE(Decode(header, picture).status, DecodeStatus::Ok);
}

// LibRaw's own command-line tool at the same settings writes the very
// samples (its 16-bit PPM is big-endian).
TEST(RawCodec, DcrawEmuAtTheSameSettingsAgrees) {
    if (!HaveProgram("dcraw_emu")) GTEST_SKIP() << "dcraw_emu (libraw-bin) is missing";
    DngSpec spec;
    spec.orientation = 8;
    const std::string path = ScratchPath("shot.dng");
    WriteFile(path, Dng(spec));
    ASSERT_EQ(RunCommand("dcraw_emu -w -o 1 -6 -g 2.4 12.92 " + path + " 2>/dev/null"), 0);
    const std::vector<std::uint8_t> ppm = ReadFile(path + ".ppm");
    codecs::Picture picture;
    ASSERT_TRUE(Decode(ReadFile(path), picture).ok());
    const std::string header =
        "P6\n" + std::to_string(picture.Width()) + " " + std::to_string(picture.Height()) + "\n65535\n";
    ASSERT_EQ(ppm.size(), header.size() + picture.ByteCount());
    ASSERT_EQ(std::string(ppm.begin(), ppm.begin() + static_cast<long>(header.size())), header);
    std::uint32_t differences = 0;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        for (std::uint32_t x = 0; x < picture.Width() * 3; ++x) {
            const std::size_t at = header.size() + (std::size_t{y} * picture.Width() * 3 + x) * 2;
            const std::uint32_t theirs = ppm[at] << 8 | ppm[at + 1];
            differences += theirs != picture.Row16(y)[x];
        }
    }
    EXPECT_EQ(differences, 0u);
}

}  // namespace
}  // namespace zuzuviz::testing
