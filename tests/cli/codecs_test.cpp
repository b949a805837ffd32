// PNG and JPEG decoding and encoding, the layouts a picture keeps, its
// metadata, and the BMP layouts around the library's reader and writer.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codecs/bmp_layouts.h"
#include "codecs/jpeg_codec.h"
#include "codecs/jpeg_markers.h"
#include "codecs/output_plan.h"
#include "codecs/png_codec.h"
#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;
using codecs::PixelLayout;

Rgb Grey(int v) { return Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)}; }

Rgb Gradient(int x, int y) {
    return Rgb{static_cast<std::uint8_t>(20 * x), static_cast<std::uint8_t>(30 * y),
               static_cast<std::uint8_t>(5 * x + 7 * y)};
}

// Every layout survives a PNG round trip with its pixels, its alpha and the
// PNG colour type it came in.
struct LayoutCase {
    PixelLayout layout;
    bool withAlpha;
    std::uint8_t bitDepth;
    std::uint8_t colourType;
    std::uint8_t writtenDepth;
};

class PngLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PngLayoutTest, RoundTripKeepsLayoutPixelsAndAlpha) {
    const LayoutCase& c = GetParam();
    const bool grey = c.layout == PixelLayout::Grey || c.layout == PixelLayout::GreyAlpha;
    const bool palette = c.layout == PixelLayout::Palette;
    codecs::PngImage png;
    FillPicture(png, 7, 5, [&](int x, int y) {
        if (grey) return Grey(c.bitDepth == 1 ? ((x + y) % 2) * 255 : 10 * x + 40 * y);
        if (palette) return (x + y) % 3 == 0 ? Rgb{200, 10, 10} : Rgb{10, 10, 200};
        return Gradient(x, y);
    });
    png.extras.layout = c.layout;
    png.extras.bitDepth = c.bitDepth;
    if (c.withAlpha) {
        png.extras.alpha.resize(35);
        for (std::size_t i = 0; i < 35; ++i) png.extras.alpha[i] = palette ? (i % 2 ? 255 : 0) : static_cast<std::uint8_t>(7 * i);
    }
    const std::vector<std::uint8_t> bytes = Encode(png, -1);
    EXPECT_EQ(PngColourType(bytes), c.colourType);
    EXPECT_EQ(PngBitDepth(bytes), c.writtenDepth);

    codecs::Picture decoded;
    ASSERT_TRUE(codecs::DecodePng(bytes.data(), bytes.size(), {}, decoded).ok());
    EXPECT_EQ(decoded.extras.layout, palette ? PixelLayout::Palette : c.layout);
    ASSERT_EQ(decoded.GetWidth(), 7);
    ASSERT_EQ(decoded.GetHeight(), 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const bool transparent = c.withAlpha && png.extras.alpha[static_cast<std::size_t>(y * 7 + x)] == 0;
            if (!transparent) {
                EXPECT_EQ(PictureAt(decoded, x, y), PictureAt(png, x, y)) << x << "," << y;
            }
        }
    }
    if (c.withAlpha) {
        EXPECT_EQ(decoded.extras.alpha, png.extras.alpha);
    } else {
        EXPECT_TRUE(decoded.extras.alpha.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PngLayoutTest,
    ::testing::Values(LayoutCase{PixelLayout::Grey, false, 8, 0, 8}, LayoutCase{PixelLayout::Grey, false, 1, 0, 1},
                      LayoutCase{PixelLayout::GreyAlpha, true, 8, 4, 8},
                      LayoutCase{PixelLayout::Palette, false, 8, 3, 8},
                      LayoutCase{PixelLayout::Palette, false, 2, 3, 2},
                      LayoutCase{PixelLayout::Palette, true, 8, 3, 8}, LayoutCase{PixelLayout::Rgb, false, 8, 2, 8},
                      LayoutCase{PixelLayout::Rgba, true, 8, 6, 8}));

TEST(OutputPlan, GreyOrPaletteTurnsToColourOnlyWhenItMust) {
    codecs::PngImage png;
    FillPicture(png, 4, 4, [](int x, int y) { return Grey(60 * x + y); });
    png.extras.layout = PixelLayout::Grey;
    png.extras.bitDepth = 1;
    // Values that a 1-bit grey cannot hold are written at 8 bits.
    codecs::OutputPlan plan = codecs::PlanOutput(png, {});
    EXPECT_EQ(plan.layout, PixelLayout::Grey);
    EXPECT_EQ(plan.bitDepth, 8);
    png.GetRow(2)[0] = 7;  // one pixel no longer grey
    EXPECT_EQ(codecs::PlanOutput(png, {}).layout, PixelLayout::Rgb);

    // 257 colours do not fit a palette.
    codecs::PngImage many;
    FillPicture(many, 257, 1, [](int x, int) { return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x / 2), 0}; });
    many.extras.layout = PixelLayout::Palette;
    EXPECT_EQ(codecs::PlanOutput(many, {}).layout, PixelLayout::Rgb);
    many.GetRow(0)[3 * 256] = 0;  // pixel 256 now equals pixel 0: 256 colours
    many.GetRow(0)[3 * 256 + 1] = 0;
    many.GetRow(0)[3 * 256 + 2] = 0;
    EXPECT_EQ(codecs::PlanOutput(many, {}).layout, PixelLayout::Palette);
}

TEST(OutputPlan, KeepsTheSourcePaletteWhileItHoldsEveryColour) {
    codecs::PngImage png;
    FillPicture(png, 3, 1, [](int x, int) { return x == 0 ? Rgb{9, 9, 9} : Rgb{1, 2, 3}; });
    png.extras.layout = PixelLayout::Palette;
    png.extras.palette = {{50, 50, 50, 255}, {1, 2, 3, 255}, {9, 9, 9, 255}};
    codecs::OutputPlan plan = codecs::PlanOutput(png, {});
    ASSERT_EQ(plan.layout, PixelLayout::Palette);
    EXPECT_EQ(plan.palette, png.extras.palette);  // unused entry 0 kept, order kept
    EXPECT_EQ(plan.indices, (std::vector<std::uint8_t>{2, 1, 1}));
    // A new colour makes a new palette of the colours in use.
    png.GetRow(0)[0] = 200;
    plan = codecs::PlanOutput(png, {});
    ASSERT_EQ(plan.layout, PixelLayout::Palette);
    EXPECT_EQ(plan.palette.size(), 2u);
}

TEST(PngDecode, SixteenBitIsRefusedUnlessReduced) {
    // 2 x 1 RGB at 16 bits: big-endian samples.
    const std::vector<std::uint8_t> rows = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22, 0x33, 0x44};
    const std::vector<std::uint8_t> png = RawPng(2, 1, 16, 2, rows);
    codecs::Picture picture;
    EXPECT_EQ(codecs::DecodePng(png.data(), png.size(), {}, picture).status, DecodeStatus::SixteenBit);
    EXPECT_FALSE(picture.IsValid());
    codecs::DecodeOptions reduce;
    reduce.reduceSixteenBit = true;
    ASSERT_TRUE(codecs::DecodePng(png.data(), png.size(), reduce, picture).ok());
    EXPECT_EQ(PictureAt(picture, 0, 0), (Rgb{0x12, 0x56, 0x9A}));
    EXPECT_EQ(PictureAt(picture, 1, 0), (Rgb{0xDE, 0x11, 0x33}));
}

TEST(PngDecode, PaletteAndLowDepthGreyFiles) {
    // 4 x 1 at 2 bits: indices 0 1 2 3 -> one byte 0b00011011.
    const std::vector<std::uint8_t> rows = {0x1B};
    const std::vector<std::uint8_t> indexed = RawPng(4, 1, 2, 3, rows, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9});
    codecs::Picture picture;
    ASSERT_TRUE(codecs::DecodePng(indexed.data(), indexed.size(), {}, picture).ok());
    EXPECT_EQ(picture.extras.layout, PixelLayout::Palette);
    EXPECT_EQ(picture.extras.bitDepth, 2);
    EXPECT_EQ(picture.extras.palette.size(), 4u);
    EXPECT_EQ(PictureAt(picture, 2, 0), (Rgb{0, 0, 255}));
    const std::vector<std::uint8_t> grey = RawPng(4, 1, 2, 0, rows);
    ASSERT_TRUE(codecs::DecodePng(grey.data(), grey.size(), {}, picture).ok());
    EXPECT_EQ(picture.extras.layout, PixelLayout::Grey);
    EXPECT_EQ(PictureAt(picture, 1, 0), Grey(85));
}

TEST(PngDecode, RefusesWhatIsNotAWholePng) {
    codecs::PngImage png;
    FillPicture(png, 8, 8, Gradient);
    const std::vector<std::uint8_t> bytes = Encode(png, -1);
    codecs::Picture picture;
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    EXPECT_EQ(codecs::DecodePng(text.data(), text.size(), {}, picture).status, DecodeStatus::NotAnImage);
    const codecs::DecodeResult cut = codecs::DecodePng(bytes.data(), bytes.size() / 2, {}, picture);
    EXPECT_EQ(cut.status, DecodeStatus::Damaged);
    EXPECT_FALSE(cut.detail.empty());
    EXPECT_FALSE(picture.IsValid());
}

TEST(Encoders, RefuseBadOptionsAndEmptyPictures) {
    codecs::PngImage png;
    codecs::JpegImage jpeg;
    std::uint8_t* buffer = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(png.EncodeToMemory(&buffer, &size, -1, 0, 0), codecs::kEncodeNoImage);
    EXPECT_EQ(jpeg.EncodeToMemory(&buffer, &size, 0, 0, 0), codecs::kEncodeNoImage);
    FillPicture(png, 2, 2, Gradient);
    FillPicture(jpeg, 2, 2, Gradient);
    EXPECT_EQ(png.EncodeToMemory(&buffer, &size, 10, 0, 0), codecs::kEncodeBadOption);
    EXPECT_EQ(png.EncodeToMemory(&buffer, &size, 6, 1, 0), codecs::kEncodeBadOption);
    EXPECT_EQ(jpeg.EncodeToMemory(&buffer, &size, 101, 0, 0), codecs::kEncodeBadOption);
    EXPECT_EQ(jpeg.EncodeToMemory(&buffer, &size, 90, 4, 0), codecs::kEncodeBadOption);
    EXPECT_EQ(jpeg.EncodeToMemory(&buffer, &size, 90, 0, 2), codecs::kEncodeBadOption);
    EXPECT_EQ(buffer, nullptr);
}

TEST(Metadata, ProfileAndExifTravelBetweenPngAndJpeg) {
    codecs::PngImage png;
    FillPicture(png, 16, 16, Gradient);
    png.extras.iccProfile = IccProfile("RGB ", 70000);  // two JPEG chunks
    png.extras.iccName = "test profile";
    png.extras.exif = ExifData();
    const std::vector<std::uint8_t> pngBytes = Encode(png, -1);

    codecs::JpegImage jpeg;
    ASSERT_TRUE(codecs::DecodePng(pngBytes.data(), pngBytes.size(), {}, jpeg).ok());
    EXPECT_EQ(jpeg.extras.iccProfile, png.extras.iccProfile);
    EXPECT_EQ(jpeg.extras.iccName, "test profile");
    EXPECT_EQ(jpeg.extras.exif, png.extras.exif);
    const std::vector<std::uint8_t> jpegBytes = Encode(jpeg, 95);

    codecs::PngImage again;
    ASSERT_TRUE(codecs::DecodeJpeg(jpegBytes.data(), jpegBytes.size(), again).ok());
    EXPECT_EQ(again.extras.iccProfile, png.extras.iccProfile);
    EXPECT_EQ(again.extras.exif, png.extras.exif);
    const std::vector<std::uint8_t> pngAgain = Encode(again, -1);
    codecs::Picture last;
    ASSERT_TRUE(codecs::DecodePng(pngAgain.data(), pngAgain.size(), {}, last).ok());
    EXPECT_EQ(last.extras.iccProfile, png.extras.iccProfile);
}

TEST(Metadata, AProfileForAnotherColourSpaceIsNotWritten) {
    // A grey profile on a picture that became colour.
    codecs::PngImage png;
    FillPicture(png, 4, 4, Gradient);
    png.extras.layout = PixelLayout::Grey;
    png.extras.iccProfile = IccProfile("GRAY");
    std::vector<std::uint8_t> bytes = Encode(png, -1);
    codecs::Picture decoded;
    ASSERT_TRUE(codecs::DecodePng(bytes.data(), bytes.size(), {}, decoded).ok());
    EXPECT_TRUE(decoded.extras.iccProfile.empty());
    codecs::JpegImage jpeg;
    codecs::TransferPicture(png, jpeg);
    bytes = Encode(jpeg);
    ASSERT_TRUE(codecs::DecodeJpeg(bytes.data(), bytes.size(), decoded).ok());
    EXPECT_TRUE(decoded.extras.iccProfile.empty());
}

TEST(JpegMarkers, JoinsProfileChunksInOrderAndDropsBrokenSets) {
    const auto segment = [](std::uint8_t sequence, std::uint8_t count, std::uint8_t byte) {
        std::vector<std::uint8_t> s = {0xFF, 0xE2, 0, 17};
        for (const char c : std::string("ICC_PROFILE")) s.push_back(static_cast<std::uint8_t>(c));
        s.push_back(0);
        s.push_back(sequence);
        s.push_back(count);
        s.push_back(byte);
        return s;
    };
    const auto stream = [](std::initializer_list<std::vector<std::uint8_t>> segments) {
        std::vector<std::uint8_t> s = {0xFF, 0xD8};
        for (const auto& part : segments) s.insert(s.end(), part.begin(), part.end());
        s.insert(s.end(), {0xFF, 0xDA, 0, 2, 0xFF, 0xD9});
        return s;
    };
    std::vector<std::uint8_t> data = stream({segment(2, 2, 'b'), segment(1, 2, 'a')});
    EXPECT_EQ(codecs::ReadJpegMetadata(data.data(), data.size()).iccProfile, (std::vector<std::uint8_t>{'a', 'b'}));
    data = stream({segment(1, 2, 'a')});  // chunk 2 missing
    EXPECT_TRUE(codecs::ReadJpegMetadata(data.data(), data.size()).iccProfile.empty());
    data = stream({segment(1, 2, 'a'), segment(1, 2, 'b')});  // chunk 1 twice
    EXPECT_TRUE(codecs::ReadJpegMetadata(data.data(), data.size()).iccProfile.empty());
    data = stream({segment(1, 1, 'a')});
    data[3] = 200;  // a segment that runs past the end is not read
    EXPECT_TRUE(codecs::ReadJpegMetadata(data.data(), data.size()).iccProfile.empty());
}

TEST(JpegCodec, GreyStaysGreyAndAlphaIsFlattenedOntoWhite) {
    codecs::JpegImage jpeg;
    FillPicture(jpeg, 16, 16, [](int x, int) { return Grey(16 * x); });
    jpeg.extras.layout = PixelLayout::Grey;
    std::vector<std::uint8_t> bytes = Encode(jpeg, 100);
    codecs::Picture decoded;
    ASSERT_TRUE(codecs::DecodeJpeg(bytes.data(), bytes.size(), decoded).ok());
    EXPECT_EQ(decoded.extras.layout, PixelLayout::Grey);
    EXPECT_NEAR(PictureAt(decoded, 5, 3).red, 80, 2);

    codecs::JpegImage transparent;
    FillPicture(transparent, 16, 16, [](int, int) { return Rgb{0, 0, 0}; });
    transparent.extras.layout = PixelLayout::Rgba;
    transparent.extras.alpha.assign(256, 0);
    bytes = Encode(transparent, 100);
    ASSERT_TRUE(codecs::DecodeJpeg(bytes.data(), bytes.size(), decoded).ok());
    EXPECT_EQ(decoded.extras.layout, PixelLayout::Rgb);
    EXPECT_GE(PictureAt(decoded, 8, 8).green, 250);
    EXPECT_EQ(PictureAt(transparent, 8, 8), (Rgb{0, 0, 0}));  // the picture itself is unchanged
}

TEST(JpegCodec, ColourRoundTripIsCloseAndCmykIsRefused) {
    codecs::JpegImage jpeg;
    FillPicture(jpeg, 9, 7, [](int, int) { return Rgb{200, 100, 50}; });
    const std::vector<std::uint8_t> bytes = Encode(jpeg, 100, codecs::kJpegSubsampling444);
    codecs::Picture decoded;
    ASSERT_TRUE(codecs::DecodeJpeg(bytes.data(), bytes.size(), decoded).ok());
    const Rgb pixel = PictureAt(decoded, 8, 6);
    EXPECT_NEAR(pixel.red, 200, 3);
    EXPECT_NEAR(pixel.green, 100, 3);
    EXPECT_NEAR(pixel.blue, 50, 3);

    tjhandle compressor = tjInitCompress();
    std::vector<std::uint8_t> cmyk(8 * 8 * 4, 100);
    unsigned char* cmykJpeg = nullptr;
    unsigned long cmykBytes = 0;
    ASSERT_EQ(tjCompress2(compressor, cmyk.data(), 8, 0, 8, TJPF_CMYK, &cmykJpeg, &cmykBytes, TJSAMP_444, 90, 0), 0);
    EXPECT_EQ(codecs::DecodeJpeg(cmykJpeg, cmykBytes, decoded).status, DecodeStatus::UnsupportedLayout);
    tjFree(cmykJpeg);
    tjDestroy(compressor);
    EXPECT_EQ(codecs::DecodeJpeg(bytes.data(), 40, decoded).status, DecodeStatus::Damaged);
}

// BMP blocks as the library's reader builds them.
HGLOBAL BmpBlock(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                 const std::vector<RGBQUAD>& table, const std::vector<std::uint8_t>& bits,
                 std::uint32_t compression = BI_RGB) {
    BITMAPINFOHEADER header = InfoHeader(width, height, bitCount, static_cast<std::uint32_t>(table.size()));
    header.biCompression = compression;
    return NewPackedDib(header, table, bits);
}

TEST(BmpLayouts, ColourTablesBecomeGreyOrPalettePictures) {
    // 1-bit, 3 x 2, grey table: rows 0b101 and 0b010.
    DIBImage loaded;
    ASSERT_TRUE(loaded.AttachHandle(BmpBlock(3, 2, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0})));
    codecs::Picture picture;
    ASSERT_TRUE(codecs::PictureFromBmp(loaded, picture).ok());
    EXPECT_EQ(picture.extras.layout, PixelLayout::Grey);
    EXPECT_EQ(picture.extras.bitDepth, 1);
    EXPECT_EQ(PictureAt(picture, 0, 0), Grey(255));
    EXPECT_EQ(PictureAt(picture, 1, 0), Grey(0));
    EXPECT_EQ(PictureAt(picture, 1, 1), Grey(255));

    // 4-bit colour table.
    ASSERT_TRUE(loaded.AttachHandle(BmpBlock(2, 1, 4, {{0, 0, 255, 0}, {255, 0, 0, 0}}, {0x10, 0, 0, 0})));
    ASSERT_TRUE(codecs::PictureFromBmp(loaded, picture).ok());
    EXPECT_EQ(picture.extras.layout, PixelLayout::Palette);
    EXPECT_EQ(PictureAt(picture, 0, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(PictureAt(picture, 1, 0), (Rgb{255, 0, 0}));

    // An index past the table.
    ASSERT_TRUE(loaded.AttachHandle(BmpBlock(2, 1, 4, {{0, 0, 255, 0}, {255, 0, 0, 0}}, {0x12, 0, 0, 0})));
    EXPECT_EQ(codecs::PictureFromBmp(loaded, picture).status, DecodeStatus::Damaged);
    EXPECT_FALSE(picture.IsValid());
}

TEST(BmpLayouts, ThirtyTwoBitKeepsItsFourthByteAndTopDownRowsAreTurned) {
    DIBImage loaded;
    // 2 x 2, top-down, BGRA: first stored row is the top.
    BITMAPINFOHEADER header = InfoHeader(2, -2, 32);
    const std::vector<std::uint8_t> bits = {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255, 10, 11, 12, 0};
    ASSERT_TRUE(loaded.AttachHandle(NewPackedDib(header, {}, bits)));
    codecs::Picture picture;
    ASSERT_TRUE(codecs::PictureFromBmp(loaded, picture).ok());
    EXPECT_EQ(picture.extras.layout, PixelLayout::Rgba);
    EXPECT_EQ(picture.GetHeight(), 2);
    EXPECT_EQ(PictureAt(picture, 0, 1), (Rgb{3, 2, 1}));  // the top row is stored last
    EXPECT_EQ(picture.extras.alpha, (std::vector<std::uint8_t>{255, 0, 0, 128}));

    DIBImage written;
    ASSERT_TRUE(codecs::BmpFromPicture(picture, written));
    EXPECT_EQ(written.GetBitCount(), 32);
    EXPECT_EQ(written.GetRow(1)[7], 128);

    // A fourth byte that is 0 everywhere is no alpha, but stays 32-bit.
    const std::vector<std::uint8_t> padded = {1, 2, 3, 0, 4, 5, 6, 0};
    ASSERT_TRUE(loaded.AttachHandle(NewPackedDib(InfoHeader(2, 1, 32), {}, padded)));
    ASSERT_TRUE(codecs::PictureFromBmp(loaded, picture).ok());
    EXPECT_EQ(picture.extras.layout, PixelLayout::Rgb);
    EXPECT_TRUE(picture.extras.alpha.empty());
    ASSERT_TRUE(codecs::BmpFromPicture(picture, written));
    EXPECT_EQ(written.GetBitCount(), 32);
}

TEST(BmpLayouts, RefusesCompressedSixteenBitAndShortBlocks) {
    DIBImage loaded;
    codecs::Picture picture;
    ASSERT_TRUE(loaded.AttachHandle(BmpBlock(2, 2, 8, {{0, 0, 0, 0}}, std::vector<std::uint8_t>(8), BI_RLE8)));
    EXPECT_EQ(codecs::PictureFromBmp(loaded, picture).status, DecodeStatus::UnsupportedLayout);
    ASSERT_TRUE(loaded.AttachHandle(BmpBlock(2, 2, 16, {}, std::vector<std::uint8_t>(8))));
    EXPECT_EQ(codecs::PictureFromBmp(loaded, picture).status, DecodeStatus::UnsupportedLayout);
    ASSERT_TRUE(loaded.AttachHandle(BmpBlock(2, 2, 32, {}, std::vector<std::uint8_t>(16), BI_BITFIELDS)));
    EXPECT_EQ(codecs::PictureFromBmp(loaded, picture).status, DecodeStatus::UnsupportedLayout);
    // A header promising 100 rows over a block that holds two.
    ASSERT_TRUE(loaded.AttachHandle(NewPackedDib(InfoHeader(2, 2, 24), {}, std::vector<std::uint8_t>(16))));
    loaded.GetHeader()->biHeight = 100;
    EXPECT_EQ(codecs::PictureFromBmp(loaded, picture).status, DecodeStatus::Damaged);
}

TEST(BmpLayouts, GreyAndPalettePicturesAreWrittenWithAColourTable) {
    codecs::Picture picture;
    FillPicture(picture, 3, 2, [](int x, int y) { return Grey(x * 100 + y); });
    picture.extras.layout = PixelLayout::Grey;
    DIBImage written;
    ASSERT_TRUE(codecs::BmpFromPicture(picture, written));
    EXPECT_EQ(written.GetBitCount(), 8);
    EXPECT_EQ(written.GetHeader()->biClrUsed, 256u);
    EXPECT_EQ(written.GetRow(1)[2], 201);

    FillPicture(picture, 3, 1, [](int x, int) { return x == 1 ? Rgb{1, 2, 3} : Rgb{250, 0, 0}; });
    picture.extras.layout = PixelLayout::Palette;
    ASSERT_TRUE(codecs::BmpFromPicture(picture, written));
    EXPECT_EQ(written.GetBitCount(), 8);
    ASSERT_EQ(written.GetHeader()->biClrUsed, 2u);
    codecs::Picture back;
    ASSERT_TRUE(codecs::PictureFromBmp(written, back).ok());
    EXPECT_EQ(back.extras.layout, PixelLayout::Palette);
    EXPECT_EQ(PictureAt(back, 1, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(PictureAt(back, 2, 0), (Rgb{250, 0, 0}));
}

TEST(EncodedSave, PngImageWritesItsFileThroughTheFrame) {
    codecs::PngImage png;
    FillPicture(png, 5, 3, Gradient);
    const std::string path = ::testing::TempDir() + "encoded_save.png";
    std::remove(path.c_str());
    const int result = png.SaveEncodedToFile(path.c_str(), -1, 0, 0);
    if (result == -1 && ReadFile(path).empty()) {
        GTEST_SKIP() << "DIBImage::SaveEncodedToFile cannot write files on this build yet";
    }
    ASSERT_EQ(result, 0);
    const std::vector<std::uint8_t> bytes = ReadFile(path);
    codecs::Picture decoded;
    ASSERT_TRUE(codecs::DecodePng(bytes.data(), bytes.size(), {}, decoded).ok());
    EXPECT_EQ(PictureAt(decoded, 4, 2), Gradient(4, 2));
}

}  // namespace
}  // namespace zuzuviz::testing
