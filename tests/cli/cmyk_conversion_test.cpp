// CMYK to RGB: the formula to the exact rounding, the profile through
// LittleCMS when it is a usable CMYK one, and CMYK and YCCK JPEGs read
// through both with the profile their output carries.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "codecs/cmyk_conversion.h"
#include "codecs/jpeg_codec.h"
#include "codecs/jpeg_markers.h"
#include "tests/cli/metadata_fixtures.h"
#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CmykConversion, TheFormulaRoundsEachProduct) {
    // Stored inverted (255 for no ink): 245 x 225 / 255 = 216.2, 155 x 225
    // / 255 = 136.8, 55 x 225 / 255 = 48.5 (just above half), no ink,
    // full black.
    const Bytes inverted = {245, 155, 55, 225, 255, 255, 255, 255, 255, 0, 100, 0};
    Bytes rgb(9, 7);
    std::string note;
    ASSERT_TRUE(codecs::ConvertCmykToRgb(inverted.data(), 3, true, {}, rgb.data(), note));
    EXPECT_EQ(rgb, (Bytes{216, 137, 49, 255, 255, 255, 0, 0, 0}));
    EXPECT_EQ(note, "converted from CMYK with the inverted-Adobe formula, no profile");
    // The same inks stored plainly.
    const Bytes plain = {10, 100, 200, 30, 0, 0, 0, 0, 0, 255, 155, 255};
    ASSERT_TRUE(codecs::ConvertCmykToRgb(plain.data(), 3, false, {}, rgb.data(), note));
    EXPECT_EQ(rgb, (Bytes{216, 137, 49, 255, 255, 255, 0, 0, 0}));
    EXPECT_FALSE(codecs::ConvertCmykToRgb(nullptr, 1, true, {}, rgb.data(), note));
}

TEST(CmykConversion, AUsableProfileIsUsedAndOthersSaySoAndFallBack) {
    const Bytes profile = CmykTestProfile();
    const Bytes inks = {255, 255, 255, 255, 255, 255, 255, 0, 128, 200, 240, 230};  // inverted
    Bytes formula(9);
    Bytes managed(9);
    std::string note;
    ASSERT_TRUE(codecs::ConvertCmykToRgb(inks.data(), 3, true, {}, formula.data(), note));
    ASSERT_TRUE(codecs::ConvertCmykToRgb(inks.data(), 3, true, profile, managed.data(), note));
    EXPECT_EQ(note, "converted from CMYK through its ICC profile to sRGB");
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(managed[c], 255, 2) << "no ink is paper white";
        EXPECT_NEAR(managed[3 + c], 0, 2) << "full black";
    }
    // The profile darkens blue most: not the formula's colour.
    EXPECT_LT(managed[8] + 10, formula[8]);

    Bytes rgbProfile = IccProfile("RGB ");
    ASSERT_TRUE(codecs::ConvertCmykToRgb(inks.data(), 3, true, rgbProfile, managed.data(), note));
    EXPECT_EQ(managed, formula);
    EXPECT_EQ(note,
              "converted from CMYK with the inverted-Adobe formula, no profile (its ICC profile is not a CMYK one)");
    Bytes broken = IccProfile("CMYK");
    ASSERT_TRUE(codecs::ConvertCmykToRgb(inks.data(), 3, true, broken, managed.data(), note));
    EXPECT_EQ(managed, formula);
    EXPECT_EQ(note, "converted from CMYK with the inverted-Adobe formula, no profile (its ICC profile cannot be used)");
}

// TurboJPEG writes CMYK input as a YCCK JPEG; with a profile spliced in,
// the decoder goes through it and the picture carries sRGB instead.
TEST(CmykConversion, CmykJpegsComeOutAsRgbWithTheirConversionSaid) {
    Bytes inks(16 * 16 * 4);
    for (std::size_t i = 0; i < inks.size(); ++i)
        inks[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 230 : 40 * (i % 4) + 100);
    tjhandle compressor = tjInitCompress();
    unsigned char* compressed = nullptr;
    unsigned long compressedBytes = 0;
    ASSERT_EQ(
        tjCompress2(compressor, inks.data(), 16, 0, 16, TJPF_CMYK, &compressed, &compressedBytes, TJSAMP_444, 100, 0),
        0);
    const Bytes plain(compressed, compressed + compressedBytes);
    tjFree(compressed);
    tjDestroy(compressor);
    codecs::JpegMetadata metadata;
    metadata.iccProfile = CmykTestProfile();
    std::size_t withProfileBytes = 0;
    std::uint8_t* spliced = codecs::WriteJpegWithMetadata(plain.data(), plain.size(), metadata, &withProfileBytes);
    const Bytes withProfile(spliced, spliced + withProfileBytes);
    std::free(spliced);

    Bytes expected(3);
    std::string note;
    codecs::ConvertCmykToRgb(inks.data(), 1, true, {}, expected.data(), note);
    codecs::Picture picture;
    ASSERT_TRUE(codecs::DecodeJpeg(plain.data(), plain.size(), {}, picture).ok());
    ASSERT_EQ(picture.Channels(), 3u);
    EXPECT_NEAR(PictureAt(picture, 5, 5).red, expected[0], 2);
    EXPECT_NEAR(PictureAt(picture, 5, 5).blue, expected[2], 2);
    EXPECT_TRUE(picture.info.iccProfile.empty());
    EXPECT_EQ(picture.info.notes,
              std::vector<std::string>{
                  "converted from CMYK with the inverted-Adobe formula, no profile (outputs carry no profile)"});

    ASSERT_TRUE(codecs::DecodeJpeg(withProfile.data(), withProfile.size(), {}, picture).ok());
    codecs::ConvertCmykToRgb(inks.data(), 1, true, metadata.iccProfile, expected.data(), note);
    EXPECT_NEAR(PictureAt(picture, 5, 5).blue, expected[2], 2);
    EXPECT_EQ(picture.info.iccProfile, codecs::SrgbProfile());
    EXPECT_EQ(picture.info.notes,
              std::vector<std::string>{
                  "converted from CMYK through its ICC profile to sRGB (outputs carry an sRGB profile)"});
}

}  // namespace
}  // namespace zuzuviz::testing
