// JPEG XL decoding and encoding: lossless exact at 8 and 16 bits with
// alpha and grey, lossy close, the profile and EXIF data carried, the
// file's orientation applied, an animation's frames, damaged files, and
// libjxl's own tools as peers.
#include <gtest/gtest.h>
#include <jxl/decode.h>

#include <cstring>

#include "codecs/cmyk_conversion.h"
#include "codecs/exif_metadata.h"
#include "codecs/jxl_codec.h"
#include "codecs/png_codec.h"
#include "tests/cli/metadata_fixtures.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/cli/tiff_fixtures.h"
#include "tests/formats/format_fixtures.h"
#include "tests/formats/page_fixtures.h"

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;
using codecs::JxlKind;

std::vector<std::uint8_t> Encode(const codecs::Picture& picture, JxlKind kind, int quality = 0) {
    codecs::JxlSettings settings;
    settings.kind = kind;
    settings.quality = quality;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(codecs::EncodeJxl(picture, settings, bytes, error), codecs::EncodeStatus::Ok) << error;
    KeepAsFuzzSeed(bytes, "jxl_fuzz");
    return bytes;
}

codecs::DecodeResult Decode(const std::vector<std::uint8_t>& bytes, codecs::Picture& picture,
                            codecs::DecodeOptions options = {}) {
    return codecs::DecodeJxl(bytes.data(), bytes.size(), options, picture);
}

void Fill(codecs::Picture& picture, std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bits) {
    const std::uint32_t max = bits == 16 ? 65535 : 255;
    FillSamples(picture, width, height, channels, bits, [=](std::uint32_t x, std::uint32_t y, unsigned c) {
        return (x * 2011 + y * 977 + c * 31337) % (max + 1);
    });
}

TEST(JxlCodec, LosslessKeepsEverySampleAtEightAndSixteenBits) {
    const struct {
        unsigned channels, bits;
        codecs::PixelLayout layout;
    } cases[] = {
        {3, 8, codecs::PixelLayout::Rgb},        {4, 8, codecs::PixelLayout::Rgba}, {1, 8, codecs::PixelLayout::Grey},
        {2, 16, codecs::PixelLayout::GreyAlpha}, {3, 16, codecs::PixelLayout::Rgb}, {4, 16, codecs::PixelLayout::Rgba},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.bits));
        codecs::Picture picture;
        Fill(picture, 37, 19, c.channels, c.bits);
        codecs::Picture back;
        ASSERT_TRUE(Decode(Encode(picture, JxlKind::Lossless), back).ok());
        EXPECT_TRUE(SameSamples(picture, back));
        EXPECT_EQ(back.info.layout, c.layout);
        EXPECT_EQ(back.info.sourceFormat, codecs::FileFormat::Jxl);
        EXPECT_TRUE(back.info.jxlLossless);
        EXPECT_TRUE(back.info.iccProfile.empty()) << "sRGB needs no profile";
    }
}

TEST(JxlCodec, LossyIsCloseAndItsQualityCounts) {
    codecs::Picture picture;
    FillSamples(picture, 64, 48, 3, 16,
                [](std::uint32_t x, std::uint32_t y, unsigned c) { return x * 500 + y * 400 + c * 3000; });
    codecs::Picture back;
    const std::vector<std::uint8_t> fine = Encode(picture, JxlKind::Lossy, 95);
    const std::vector<std::uint8_t> coarse = Encode(picture, JxlKind::Lossy, 40);
    ASSERT_TRUE(Decode(fine, back).ok());
    EXPECT_EQ(back.BitsPerSample(), 16u) << "16 bits stay 16";
    EXPECT_FALSE(back.info.jxlLossless);
    EXPECT_LT(LargestDifference(picture, back), 65535u / 20);
    EXPECT_LT(coarse.size(), fine.size());

    // A lossy source is written lossy again unless asked otherwise; a
    // lossless one lossless.
    codecs::Picture lossless;
    ASSERT_TRUE(Decode(Encode(picture, JxlKind::Lossless), lossless).ok());
    ASSERT_TRUE(Decode(Encode(lossless, JxlKind::Default), back).ok());
    EXPECT_TRUE(SameSamples(picture, back));
}

TEST(JxlCodec, ProfileAndExifAreCarriedAndTheOrientationApplied) {
    codecs::Picture picture;
    Fill(picture, 5, 3, 3, 8);
    picture.info.iccProfile = codecs::SrgbProfile();
    ExifFixture exif;
    exif.orientation = 1;
    exif.pixelWidth = 5;
    exif.pixelHeight = 3;
    picture.info.exif = ExifBytes(exif);
    codecs::Picture back;
    ASSERT_TRUE(Decode(Encode(picture, JxlKind::Lossless), back).ok());
    EXPECT_FALSE(back.info.iccProfile.empty());
    ASSERT_FALSE(back.info.exif.empty());
    EXPECT_EQ(codecs::ExifOrientation(back.info.exif), 1u);

    // Stored on its side (turn 90 degrees clockwise to view): 5 x 3 stored,
    // 3 x 5 shown, stored (0, 2) at the top left.
    const std::vector<std::uint8_t> turned = LibjxlFile({&picture}, JXL_ORIENT_ROTATE_90_CW);
    ASSERT_TRUE(Decode(turned, back).ok());
    ASSERT_EQ(back.Width(), 3u);
    ASSERT_EQ(back.Height(), 5u);
    for (unsigned c = 0; c < 3; ++c) EXPECT_EQ(SampleAt(back, 0, 0, c), SampleAt(picture, 0, 2, c));
    codecs::DecodeOptions keep;
    keep.keepOrientation = true;
    ASSERT_TRUE(Decode(turned, back, keep).ok());
    EXPECT_TRUE(SameSamples(picture, back));
}

TEST(JxlCodec, AnAnimationGivesTheFrameAskedFor) {
    std::vector<codecs::Picture> frames(3);
    for (unsigned i = 0; i < 3; ++i) {
        FillSamples(frames[i], 6, 4, 3, 8, [i](std::uint32_t x, std::uint32_t, unsigned c) { return i * 80 + x + c; });
    }
    const std::vector<codecs::Picture>& expected = frames;
    const std::vector<std::uint8_t> animation = LibjxlFile({&frames[0], &frames[1], &frames[2]}, JXL_ORIENT_IDENTITY);
    codecs::Picture back;
    ASSERT_TRUE(Decode(animation, back).ok());
    EXPECT_TRUE(SameSamples(back, expected[0]));
    EXPECT_EQ(back.info.notes, std::vector<std::string>{"frame 1 of 3 read; --page N for another"});
    codecs::DecodeOptions page;
    page.page = 3;
    ASSERT_TRUE(Decode(animation, back, page).ok());
    EXPECT_TRUE(SameSamples(back, expected[2]));
    page.page = 4;
    const codecs::DecodeResult past = Decode(animation, back, page);
    EXPECT_EQ(past.status, DecodeStatus::NoSuchPage);
    EXPECT_EQ(past.detail, "asked for frame 4, the file has 3");
    page.page = 2;
    codecs::Picture still;
    Fill(still, 6, 4, 3, 8);
    EXPECT_EQ(Decode(Encode(still, JxlKind::Lossless), back, page).status, DecodeStatus::NoSuchPage);
}

TEST(JxlCodec, DamagedFilesAreRefusedUnlessAcceptedAndSizesChecked) {
    codecs::Picture picture;
    FillSamples(picture, 300, 200, 3, 8,
                [](std::uint32_t x, std::uint32_t y, unsigned c) { return (x * x + y * 3 + c * 71) % 256; });
    const std::vector<std::uint8_t> whole = Encode(picture, JxlKind::Lossy, 90);
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 3 / 4));
    codecs::Picture back;
    EXPECT_EQ(Decode(cut, back).status, DecodeStatus::Damaged);
    EXPECT_TRUE(back.Empty());
    codecs::DecodeOptions accept;
    accept.acceptDamaged = true;
    const codecs::DecodeResult recovered = Decode(cut, back, accept);
    if (recovered.ok()) {
        EXPECT_EQ(back.info.damage.size(), 1u);
    } else {
        EXPECT_EQ(recovered.status, DecodeStatus::Damaged);
    }

    codecs::DecodeOptions small;
    small.pixelLimit = 300 * 200 - 1;
    EXPECT_EQ(Decode(whole, back, small).status, DecodeStatus::OverPixelLimit);
    const std::vector<std::uint8_t> signature(whole.begin(), whole.begin() + 2);
    EXPECT_EQ(Decode(signature, back).status, DecodeStatus::Damaged);
    EXPECT_EQ(Decode(EncodePngBytes(picture), back).status, DecodeStatus::NotAnImage);
}

// The tool names JPEG XL files without libjxl: its signature check agrees
// with libjxl's on both signatures, their prefixes and near misses.
TEST(JxlCodec, TheSignatureIsReadAsLibjxlReadsIt) {
    const std::vector<std::uint8_t> container = {0, 0, 0, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A, 0, 0};
    std::vector<std::vector<std::uint8_t>> heads = {
        {}, {0xFF}, {0xFF, 0x0A}, {0xFF, 0x0A, 0xFA}, {0xFF, 0x0B}, {0xFF, 0xD8, 0xFF}, {0x0A, 0xFF}};
    for (std::size_t size = 1; size <= container.size(); ++size) {
        heads.emplace_back(container.begin(), container.begin() + static_cast<long>(size));
        std::vector<std::uint8_t> miss(container.begin(), container.begin() + static_cast<long>(size));
        miss.back() ^= 0x20;
        heads.push_back(miss);
    }
    codecs::Picture picture;
    Fill(picture, 4, 3, 3, 8);
    heads.push_back(Encode(picture, JxlKind::Lossless));
    for (const std::vector<std::uint8_t>& head : heads) {
        const JxlSignature libjxl = JxlSignatureCheck(head.data(), head.size());
        EXPECT_EQ(codecs::LooksLikeJxl(head.data(), head.size()),
                  libjxl == JXL_SIG_CODESTREAM || libjxl == JXL_SIG_CONTAINER)
            << head.size() << " bytes, libjxl says " << libjxl;
    }
}

// libjxl's tools agree: djxl reads what we write losslessly to the same
// samples, and we read what cjxl writes lossily as djxl does.
TEST(JxlCodec, LibjxlsToolsAgree) {
    if (!HaveProgram("djxl") || !HaveProgram("cjxl")) GTEST_SKIP() << "djxl and cjxl (libjxl-tools) are missing";
    codecs::Picture picture;
    Fill(picture, 41, 23, 4, 16);
    const std::string ours = ScratchPath("ours.jxl");
    const std::string theirs = ScratchPath("theirs.png");
    WriteFile(ours, Encode(picture, JxlKind::Lossless));
    ASSERT_EQ(RunCommand("djxl " + ours + " " + theirs + " >/dev/null 2>&1"), 0);
    codecs::Picture peer;
    const std::vector<std::uint8_t> png = ReadFile(theirs);
    ASSERT_TRUE(codecs::DecodePng(png.data(), png.size(), {}, peer).ok());
    EXPECT_TRUE(SameSamples(picture, peer));

    codecs::Picture photo;
    FillSamples(photo, 64, 40, 3, 8,
                [](std::uint32_t x, std::uint32_t y, unsigned c) { return (x * 4 + y * 5 + c * 60) % 256; });
    const std::string source = ScratchPath("source.png");
    const std::string lossy = ScratchPath("cjxl.jxl");
    WriteFile(source, EncodePngBytes(photo));
    ASSERT_EQ(RunCommand("cjxl -d 2 " + source + " " + lossy + " >/dev/null 2>&1 && djxl " + lossy + " " + theirs +
                         " >/dev/null 2>&1"),
              0);
    const std::vector<std::uint8_t> peerPng = ReadFile(theirs);
    ASSERT_TRUE(codecs::DecodePng(peerPng.data(), peerPng.size(), {}, peer).ok());
    codecs::Picture back;
    ASSERT_TRUE(Decode(ReadFile(lossy), back).ok());
    ASSERT_EQ(back.Channels(), peer.Channels());
    EXPECT_LE(LargestDifference(back, peer), 1u);
}

}  // namespace
}  // namespace zuzuviz::testing
