// PNG and JPEG decoding and encoding, the layouts a picture keeps, its
// metadata, and the BMP layouts around the library's reader and writer.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "codecs/bmp_layouts.h"
#include "codecs/jpeg_codec.h"
#include "codecs/jpeg_markers.h"
#include "codecs/output_plan.h"
#include "codecs/picture_depth.h"
#include "codecs/png_codec.h"
#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;
using codecs::PixelLayout;

Rgb Grey(int v) {
    return Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)};
}

Rgb Gradient(int x, int y) {
    return Rgb{static_cast<std::uint8_t>(20 * x), static_cast<std::uint8_t>(30 * y),
               static_cast<std::uint8_t>(5 * x + 7 * y)};
}

// Every layout survives a PNG round trip with its samples, its channels
// and the PNG colour type and depth it came in.
struct LayoutCase {
    PixelLayout layout;
    unsigned channels;
    unsigned bits;
    std::uint8_t sourceDepth;
    std::uint8_t colourType;
    std::uint8_t writtenDepth;
};

// Named by its fields: gtest's fallback would print the padding bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << "layout " << static_cast<int>(c.layout) << ", " << c.channels << " channels, " << c.bits
         << " bits, from depth " << int{c.sourceDepth} << ", colour type " << int{c.colourType} << ", written at depth "
         << int{c.writtenDepth};
}

class PngLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PngLayoutTest, RoundTripKeepsLayoutAndEverySample) {
    const LayoutCase& c = GetParam();
    const bool palette = c.layout == PixelLayout::Palette;
    const bool alpha = c.channels == 2 || c.channels == 4;
    const unsigned colours = alpha ? c.channels - 1 : c.channels;
    codecs::Picture picture;
    FillSamples(picture, 7, 5, c.channels, c.bits, [&](std::uint32_t x, std::uint32_t y, unsigned s) -> std::uint32_t {
        if (s == colours)
            return palette ? ((x + y) % 2 ? 255 : 0)
                           : (7 * (y * 7 + x) * (c.bits == 16 ? 300 : 1)) % (c.bits == 16 ? 65536 : 256);
        if (c.sourceDepth == 1) return ((x + y) % 2) * 255;
        if (palette) return (x + y) % 3 == 0 ? (s == 0 ? 200 : 10) : (s == 2 ? 200 : 10);
        return c.bits == 16 ? (x * 9001 + y * 3001 + s * 17) & 0xFFFF : (20 * x + 30 * y + 5 * s) & 0xFF;
    });
    picture.info.layout = c.layout;
    picture.info.bitDepth = c.sourceDepth;
    const std::vector<std::uint8_t> bytes = EncodePngBytes(picture);
    EXPECT_EQ(PngColourType(bytes), c.colourType);
    EXPECT_EQ(PngBitDepth(bytes), c.writtenDepth);

    codecs::Picture decoded;
    ASSERT_TRUE(codecs::DecodePng(bytes.data(), bytes.size(), {}, decoded).ok());
    EXPECT_EQ(decoded.info.layout, c.layout);
    EXPECT_EQ(decoded.info.bitDepth, c.writtenDepth);
    ASSERT_EQ(decoded.Width(), 7u);
    ASSERT_EQ(decoded.Height(), 5u);
    ASSERT_EQ(decoded.Channels(), c.channels);
    ASSERT_EQ(decoded.BitsPerSample(), c.bits);
    EXPECT_EQ(std::memcmp(decoded.Data(), picture.Data(), picture.ByteCount()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PngLayoutTest,
    ::testing::Values(LayoutCase{PixelLayout::Grey, 1, 8, 8, 0, 8}, LayoutCase{PixelLayout::Grey, 1, 8, 1, 0, 1},
                      LayoutCase{PixelLayout::GreyAlpha, 2, 8, 8, 4, 8},
                      LayoutCase{PixelLayout::Palette, 3, 8, 8, 3, 8}, LayoutCase{PixelLayout::Palette, 3, 8, 2, 3, 2},
                      LayoutCase{PixelLayout::Palette, 4, 8, 8, 3, 8}, LayoutCase{PixelLayout::Rgb, 3, 8, 8, 2, 8},
                      LayoutCase{PixelLayout::Rgba, 4, 8, 8, 6, 8}, LayoutCase{PixelLayout::Grey, 1, 16, 16, 0, 16},
                      LayoutCase{PixelLayout::GreyAlpha, 2, 16, 16, 4, 16},
                      LayoutCase{PixelLayout::Rgb, 3, 16, 16, 2, 16}, LayoutCase{PixelLayout::Rgba, 4, 16, 16, 6, 16}));

// A decoder given a picture that held another one writes every sample of
// the new one: nothing of the old samples shows through.
TEST(Decoders, WriteEverySampleIntoAReusedBuffer) {
    codecs::Picture rgba;
    FillSamples(rgba, 9, 5, 4, 8,
                [](std::uint32_t x, std::uint32_t y, unsigned c) { return c == 3 ? 0u : x * 20 + y + c; });
    codecs::Picture grey16;
    FillSamples(grey16, 9, 5, 1, 16, [](std::uint32_t x, std::uint32_t y, unsigned) { return x * 7000 + y; });
    codecs::Picture colour;
    FillPicture(colour, 9, 5, Gradient);
    DIBImage padded;  // 32 bits whose fourth byte is padding
    ASSERT_TRUE(padded.AttachHandle(NewPackedDib(
        InfoHeader(3, 2, 32), {}, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 9, 8, 7, 0, 6, 5, 4, 0, 3, 2, 1, 0})));
    const std::vector<std::uint8_t> files[] = {EncodePngBytes(rgba), EncodePngBytes(grey16),
                                               EncodeJpegBytes(colour, 90)};
    const auto decode = [](const std::vector<std::uint8_t>& file, codecs::Picture& picture) {
        return file[0] == 0xFF ? codecs::DecodeJpeg(file.data(), file.size(), {}, picture)
                               : codecs::DecodePng(file.data(), file.size(), {}, picture);
    };
    const auto used = [] {
        codecs::Picture picture;
        EXPECT_TRUE(picture.Allocate(64, 64, 4, 16).ok());
        std::memset(picture.Data(), 0xA5, picture.ByteCount());
        return picture;
    };
    for (const std::vector<std::uint8_t>& file : files) {
        codecs::Picture fresh;
        ASSERT_TRUE(decode(file, fresh).ok());
        codecs::Picture reused = used();
        const std::uint8_t* buffer = reused.Data();
        ASSERT_TRUE(decode(file, reused).ok());
        EXPECT_EQ(reused.Data(), buffer);
        ASSERT_EQ(reused.ByteCount(), fresh.ByteCount());
        EXPECT_EQ(std::memcmp(reused.Data(), fresh.Data(), fresh.ByteCount()), 0);
    }
    codecs::Picture fresh;
    ASSERT_TRUE(codecs::PictureFromBmp(padded, {}, fresh).ok());
    codecs::Picture reused = used();
    ASSERT_TRUE(codecs::PictureFromBmp(padded, {}, reused).ok());
    ASSERT_EQ(reused.Channels(), 3u);
    EXPECT_EQ(std::memcmp(reused.Data(), fresh.Data(), fresh.ByteCount()), 0);
}

TEST(OutputPlan, GreyOrPaletteTurnsToColourOnlyWhenItMust) {
    codecs::Picture picture;
    FillPicture(picture, 4, 4, [](int x, int y) { return Grey(60 * x + y); });
    picture.info.layout = PixelLayout::Grey;
    picture.info.bitDepth = 1;
    // Values that a 1-bit grey cannot hold are written at 8 bits.
    codecs::OutputPlan plan = codecs::PlanOutput(picture, {});
    EXPECT_EQ(plan.layout, PixelLayout::Grey);
    EXPECT_EQ(plan.bitDepth, 8);
    picture.Row(2)[0] = 7;  // one pixel no longer grey
    EXPECT_EQ(codecs::PlanOutput(picture, {}).layout, PixelLayout::Rgb);

    // 257 colours do not fit a palette.
    codecs::Picture many;
    FillPicture(many, 257, 1, [](int x, int) {
        return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x / 2), 0};
    });
    many.info.layout = PixelLayout::Palette;
    EXPECT_EQ(codecs::PlanOutput(many, {}).layout, PixelLayout::Rgb);
    std::memset(many.Row(0) + 3 * 256, 0, 3);  // pixel 256 now equals pixel 0: 256 colours
    EXPECT_EQ(codecs::PlanOutput(many, {}).layout, PixelLayout::Palette);

    // A grey raster is written grey whatever its file was; 16 bits stay
    // 16 only where the format has them.
    codecs::Picture deep;
    FillSamples(deep, 2, 2, 1, 16, [](std::uint32_t x, std::uint32_t, unsigned) { return 1000 * x; });
    deep.info.layout = PixelLayout::Rgb;
    plan = codecs::PlanOutput(deep, {});
    EXPECT_EQ(plan.layout, PixelLayout::Grey);
    EXPECT_EQ(plan.bitDepth, 16);
    codecs::FormatCapabilities eightBit;
    eightBit.sixteenBit = false;
    EXPECT_EQ(codecs::PlanOutput(deep, eightBit).bitDepth, 8);
}

TEST(OutputPlan, KeepsTheSourcePaletteWhileItHoldsEveryColour) {
    codecs::Picture picture;
    FillPicture(picture, 3, 1, [](int x, int) { return x == 0 ? Rgb{9, 9, 9} : Rgb{1, 2, 3}; });
    picture.info.layout = PixelLayout::Palette;
    picture.info.palette = {{50, 50, 50, 255}, {1, 2, 3, 255}, {9, 9, 9, 255}};
    codecs::OutputPlan plan = codecs::PlanOutput(picture, {});
    ASSERT_EQ(plan.layout, PixelLayout::Palette);
    EXPECT_EQ(plan.palette, picture.info.palette);  // unused entry 0 kept, order kept
    EXPECT_EQ(plan.indices, (std::vector<std::uint8_t>{2, 1, 1}));
    // A new colour makes a new palette of the colours in use.
    picture.Row(0)[0] = 200;
    plan = codecs::PlanOutput(picture, {});
    ASSERT_EQ(plan.layout, PixelLayout::Palette);
    EXPECT_EQ(plan.palette.size(), 2u);
}

TEST(PngDecode, SixteenBitDecodesAtSixteenOrReducesByRounding) {
    // 2 x 1 RGB at 16 bits, big-endian in the file.  0x12FF rounds up to
    // 0x13 where dropping the low byte would give 0x12.
    const std::vector<std::uint8_t> rows = {0x12, 0xFF, 0x56, 0x78, 0x9A, 0x7F, 0xDE, 0xF0, 0x00, 0x80, 0xFF, 0xFF};
    const std::vector<std::uint8_t> png = RawPng(2, 1, 16, 2, rows);
    codecs::Picture picture;
    ASSERT_TRUE(codecs::DecodePng(png.data(), png.size(), {}, picture).ok());
    ASSERT_EQ(picture.BitsPerSample(), 16u);
    ASSERT_EQ(picture.Channels(), 3u);
    EXPECT_EQ(picture.info.bitDepth, 16);
    EXPECT_EQ(SampleAt(picture, 0, 0, 0), 0x12FFu);
    EXPECT_EQ(SampleAt(picture, 1, 0, 2), 0xFFFFu);

    codecs::DecodeOptions reduce;
    reduce.reduceSixteenBit = true;
    ASSERT_TRUE(codecs::DecodePng(png.data(), png.size(), reduce, picture).ok());
    ASSERT_EQ(picture.BitsPerSample(), 8u);
    EXPECT_EQ(picture.info.bitDepth, 16);  // what the file held
    const std::uint32_t expected[6] = {0x13, 0x56, 0x9A, 0xDE, 0x00, 0xFF};
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(SampleAt(picture, i / 3, 0, i % 3), expected[i]) << i;
    // (v + 128) / 257 is v / 257 rounded: 0x7F7F is 127.0 (high byte 0x7F),
    // 0x0080 is 0.498 and 0x0081 just above half.
    EXPECT_EQ(codecs::ReduceSample(0x7F7F), 0x7F);
    EXPECT_EQ(codecs::ReduceSample(0x0080), 0);
    EXPECT_EQ(codecs::ReduceSample(0x0081), 1);
    EXPECT_EQ(codecs::ReduceSample(0x80FF), 0x80);
}

TEST(PngDecode, PaletteLowDepthGreyAndTransparentKeys) {
    // 4 x 1 at 2 bits: indices 0 1 2 3 -> one byte 0b00011011.
    const std::vector<std::uint8_t> rows = {0x1B};
    const std::vector<std::uint8_t> indexed = RawPng(4, 1, 2, 3, rows, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9});
    codecs::Picture picture;
    ASSERT_TRUE(codecs::DecodePng(indexed.data(), indexed.size(), {}, picture).ok());
    EXPECT_EQ(picture.info.layout, PixelLayout::Palette);
    EXPECT_EQ(picture.info.bitDepth, 2);
    EXPECT_EQ(picture.info.palette.size(), 4u);
    EXPECT_EQ(picture.Channels(), 3u);
    EXPECT_EQ(PictureAt(picture, 2, 0), (Rgb{0, 0, 255}));
    const std::vector<std::uint8_t> grey = RawPng(4, 1, 2, 0, rows);
    ASSERT_TRUE(codecs::DecodePng(grey.data(), grey.size(), {}, picture).ok());
    EXPECT_EQ(picture.info.layout, PixelLayout::Grey);
    EXPECT_EQ(picture.Channels(), 1u);
    EXPECT_EQ(SampleAt(picture, 1, 0, 0), 85u);

    // A transparent key colour gives grey pictures an alpha channel.
    codecs::Picture keyed;
    FillPicture(keyed, 2, 1, [](int x, int) { return Grey(x == 0 ? 10 : 20); });
    keyed.info.layout = PixelLayout::Grey;
    const std::vector<std::uint8_t> bytes = WithChunkAfterHeader(EncodePngBytes(keyed), "tRNS", {0, 10});
    codecs::Picture decoded;
    const codecs::DecodeResult result = codecs::DecodePng(bytes.data(), bytes.size(), {}, decoded);
    ASSERT_TRUE(result.ok()) << result.detail;
    EXPECT_EQ(decoded.info.layout, PixelLayout::GreyAlpha);
    ASSERT_EQ(decoded.Channels(), 2u);
    EXPECT_EQ(SampleAt(decoded, 0, 0, 1), 0u);
    EXPECT_EQ(SampleAt(decoded, 1, 0, 1), 255u);
}

TEST(PngDecode, RefusesWhatIsNotAWholePngAndHonoursThePixelLimit) {
    codecs::Picture source;
    FillPicture(source, 8, 8, Gradient);
    const std::vector<std::uint8_t> bytes = EncodePngBytes(source);
    codecs::Picture picture;
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    EXPECT_EQ(codecs::DecodePng(text.data(), text.size(), {}, picture).status, DecodeStatus::NotAnImage);
    const codecs::DecodeResult cut = codecs::DecodePng(bytes.data(), bytes.size() / 2, {}, picture);
    EXPECT_EQ(cut.status, DecodeStatus::Damaged);
    EXPECT_FALSE(cut.detail.empty());
    EXPECT_TRUE(picture.Empty());

    codecs::DecodeOptions limited;
    limited.pixelLimit = 63;
    const codecs::DecodeResult refused = codecs::DecodePng(bytes.data(), bytes.size(), limited, picture);
    EXPECT_EQ(refused.status, DecodeStatus::OverPixelLimit);
    EXPECT_NE(refused.detail.find("8 x 8 pixels"), std::string::npos) << refused.detail;
    limited.pixelLimit = 64;
    EXPECT_TRUE(codecs::DecodePng(bytes.data(), bytes.size(), limited, picture).ok());
}

TEST(Encoders, RefuseBadSettingsAndEmptyPictures) {
    codecs::Picture empty;
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    std::string error;
    EXPECT_EQ(codecs::EncodePng(empty, {}, bytes, error), codecs::EncodeStatus::NoImage);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(codecs::EncodeJpeg(empty, {}, bytes, error), codecs::EncodeStatus::NoImage);
    codecs::Picture picture;
    FillPicture(picture, 2, 2, Gradient);
    codecs::PngSettings png;
    png.compressionLevel = 10;
    EXPECT_EQ(codecs::EncodePng(picture, png, bytes, error), codecs::EncodeStatus::BadOption);
    codecs::JpegSettings jpeg;
    jpeg.quality = 101;
    EXPECT_EQ(codecs::EncodeJpeg(picture, jpeg, bytes, error), codecs::EncodeStatus::BadOption);
    EXPECT_TRUE(bytes.empty());
}

TEST(Metadata, ProfileExifAndResolutionTravelBetweenFormats) {
    codecs::Picture picture;
    FillPicture(picture, 16, 16, Gradient);
    picture.info.iccProfile = IccProfile("RGB ", 70000);  // two JPEG chunks
    picture.info.iccName = "test profile";
    picture.info.exif = ExifData();
    picture.info.resolution = {11811, 5906};  // 300 and 150 pixels per inch
    const std::vector<std::uint8_t> pngBytes = EncodePngBytes(picture);

    codecs::Picture fromPng;
    ASSERT_TRUE(codecs::DecodePng(pngBytes.data(), pngBytes.size(), {}, fromPng).ok());
    EXPECT_EQ(fromPng.info.iccProfile, picture.info.iccProfile);
    EXPECT_EQ(fromPng.info.iccName, "test profile");
    EXPECT_EQ(fromPng.info.exif, picture.info.exif);
    EXPECT_EQ(fromPng.info.resolution.x, 11811u);
    EXPECT_EQ(fromPng.info.resolution.y, 5906u);
    const std::vector<std::uint8_t> jpegBytes = EncodeJpegBytes(fromPng, 95);

    codecs::Picture fromJpeg;
    ASSERT_TRUE(codecs::DecodeJpeg(jpegBytes.data(), jpegBytes.size(), {}, fromJpeg).ok());
    EXPECT_EQ(fromJpeg.info.iccProfile, picture.info.iccProfile);
    EXPECT_EQ(fromJpeg.info.exif, picture.info.exif);
    const std::vector<std::uint8_t> pngAgain = EncodePngBytes(fromJpeg);
    codecs::Picture last;
    ASSERT_TRUE(codecs::DecodePng(pngAgain.data(), pngAgain.size(), {}, last).ok());
    EXPECT_EQ(last.info.iccProfile, picture.info.iccProfile);

    DIBImage bmp;
    ASSERT_TRUE(codecs::BmpFromPicture(fromPng, bmp));
    EXPECT_EQ(bmp.GetHeader()->biXPelsPerMeter, 11811);
    codecs::Picture fromBmp;
    ASSERT_TRUE(codecs::PictureFromBmp(bmp, {}, fromBmp).ok());
    EXPECT_EQ(fromBmp.info.resolution.y, 5906u);
}

// A TIFF or EXIF resolution can pass PNG's 2^31 - 1 and BMP's signed
// fields: it is left out of those files, not a reason to fail the write.
TEST(Metadata, AResolutionPastThirtyOneBitsIsLeftOutWhereItCannotGo) {
    codecs::Picture picture;
    FillPicture(picture, 3, 2, Gradient);
    for (const codecs::Resolution resolution :
         {codecs::Resolution{0x80000000u, 11811}, codecs::Resolution{11811, 0xFFFFFFFFu}}) {
        picture.info.resolution = resolution;
        const std::vector<std::uint8_t> png = EncodePngBytes(picture);
        codecs::Picture decoded;
        ASSERT_TRUE(codecs::DecodePng(png.data(), png.size(), {}, decoded).ok());
        EXPECT_FALSE(decoded.info.resolution.known());
        DIBImage bmp;
        ASSERT_TRUE(codecs::BmpFromPicture(picture, bmp));
        EXPECT_EQ(bmp.GetHeader()->biXPelsPerMeter, 0);
    }
}

TEST(Metadata, AProfileForAnotherColourSpaceIsNotWritten) {
    // A grey profile on a picture that became colour.
    codecs::Picture picture;
    FillPicture(picture, 4, 4, Gradient);
    picture.info.layout = PixelLayout::Grey;
    picture.info.iccProfile = IccProfile("GRAY");
    std::vector<std::uint8_t> bytes = EncodePngBytes(picture);
    codecs::Picture decoded;
    ASSERT_TRUE(codecs::DecodePng(bytes.data(), bytes.size(), {}, decoded).ok());
    EXPECT_TRUE(decoded.info.iccProfile.empty());
    bytes = EncodeJpegBytes(picture);
    ASSERT_TRUE(codecs::DecodeJpeg(bytes.data(), bytes.size(), {}, decoded).ok());
    EXPECT_TRUE(decoded.info.iccProfile.empty());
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
    codecs::Picture grey;
    FillSamples(grey, 16, 16, 1, 8, [](std::uint32_t x, std::uint32_t, unsigned) { return 16 * x; });
    std::vector<std::uint8_t> bytes = EncodeJpegBytes(grey, 100);
    codecs::Picture decoded;
    ASSERT_TRUE(codecs::DecodeJpeg(bytes.data(), bytes.size(), {}, decoded).ok());
    EXPECT_EQ(decoded.info.layout, PixelLayout::Grey);
    ASSERT_EQ(decoded.Channels(), 1u);
    EXPECT_NEAR(SampleAt(decoded, 5, 3, 0), 80, 2);

    codecs::Picture transparent;
    FillSamples(transparent, 16, 16, 4, 8,
                [](std::uint32_t x, std::uint32_t, unsigned c) { return c == 3 ? (x < 8 ? 0u : 128u) : 0u; });
    bytes = EncodeJpegBytes(transparent, 100);
    ASSERT_TRUE(codecs::DecodeJpeg(bytes.data(), bytes.size(), {}, decoded).ok());
    EXPECT_EQ(decoded.Channels(), 3u);
    EXPECT_GE(PictureAt(decoded, 3, 8).green, 250);        // alpha 0: white
    EXPECT_NEAR(PictureAt(decoded, 12, 8).green, 127, 3);  // half over white
    EXPECT_EQ(SampleAt(transparent, 3, 8, 1), 0u);         // the picture itself is unchanged
}

TEST(JpegCodec, ColourRoundTripIsCloseAndCmykIsConverted) {
    codecs::Picture picture;
    FillPicture(picture, 9, 7, [](int, int) { return Rgb{200, 100, 50}; });
    const std::vector<std::uint8_t> bytes = EncodeJpegBytes(picture, 100, codecs::JpegSubsampling::Yuv444);
    codecs::Picture decoded;
    ASSERT_TRUE(codecs::DecodeJpeg(bytes.data(), bytes.size(), {}, decoded).ok());
    const Rgb pixel = PictureAt(decoded, 8, 6);
    EXPECT_NEAR(pixel.red, 200, 3);
    EXPECT_NEAR(pixel.green, 100, 3);
    EXPECT_NEAR(pixel.blue, 50, 3);

    tjhandle compressor = tjInitCompress();
    std::vector<std::uint8_t> cmyk(8 * 8 * 4, 100);
    unsigned char* cmykJpeg = nullptr;
    unsigned long cmykBytes = 0;
    ASSERT_EQ(tjCompress2(compressor, cmyk.data(), 8, 0, 8, TJPF_CMYK, &cmykJpeg, &cmykBytes, TJSAMP_444, 90, 0), 0);
    // Inverted values 100 everywhere: 100 x 100 / 255 is 39.
    ASSERT_TRUE(codecs::DecodeJpeg(cmykJpeg, cmykBytes, {}, decoded).ok());
    ASSERT_EQ(decoded.Channels(), 3u);
    EXPECT_NEAR(PictureAt(decoded, 3, 3).green, 39, 2);
    tjFree(cmykJpeg);
    tjDestroy(compressor);
    EXPECT_EQ(codecs::DecodeJpeg(bytes.data(), 40, {}, decoded).status, DecodeStatus::Damaged);
}

// 8-bit formats take a 16-bit picture at its samples rounded to nearest.
TEST(EightBitFormats, SixteenBitPicturesAreReducedByRounding) {
    codecs::Picture deep;
    // 0x12FF -> 0x13, 0xA07F -> 0xA0, 0x0081 -> 0x01.
    FillSamples(deep, 8, 8, 3, 16, [](std::uint32_t, std::uint32_t, unsigned c) {
        const std::uint32_t values[3] = {0x12FF, 0xA07F, 0x0081};
        return values[c];
    });
    DIBImage bmp;
    ASSERT_TRUE(codecs::BmpFromPicture(deep, bmp));
    ASSERT_EQ(bmp.GetBitCount(), 24);
    const std::uint8_t* stored = bmp.GetRow(0);
    EXPECT_EQ(stored[2], 0x13);  // blue, green, red
    EXPECT_EQ(stored[1], 0xA0);
    EXPECT_EQ(stored[0], 0x01);

    // A flat grey JPEG at quality 100 gives its value back.
    codecs::Picture greyDeep;
    FillSamples(greyDeep, 8, 8, 1, 16, [](std::uint32_t, std::uint32_t, unsigned) { return 0x12FF; });
    const std::vector<std::uint8_t> bytes = EncodeJpegBytes(greyDeep, 100);
    codecs::Picture decoded;
    ASSERT_TRUE(codecs::DecodeJpeg(bytes.data(), bytes.size(), {}, decoded).ok());
    EXPECT_EQ(SampleAt(decoded, 4, 4, 0), 0x13u);
}

// BMP blocks as the library's reader builds them.
HGLOBAL BmpBlock(std::int32_t width, std::int32_t height, std::uint16_t bitCount, const std::vector<RGBQUAD>& table,
                 const std::vector<std::uint8_t>& bits, std::uint32_t compression = BI_RGB) {
    BITMAPINFOHEADER header = InfoHeader(width, height, bitCount, static_cast<std::uint32_t>(table.size()));
    header.biCompression = compression;
    return NewPackedDib(header, table, bits);
}

TEST(BmpLayouts, ColourTablesBecomeGreyOrPalettePictures) {
    // 1-bit, 3 x 2, grey table: stored rows (bottom first) 0b101 and 0b010.
    DIBImage loaded;
    ASSERT_TRUE(
        loaded.AttachHandle(BmpBlock(3, 2, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0})));
    codecs::Picture picture;
    ASSERT_TRUE(codecs::PictureFromBmp(loaded, {}, picture).ok());
    EXPECT_EQ(picture.info.layout, PixelLayout::Grey);
    EXPECT_EQ(picture.info.bitDepth, 1);
    ASSERT_EQ(picture.Channels(), 1u);
    EXPECT_EQ(SampleAt(picture, 0, 1, 0), 255u);  // the bottom row
    EXPECT_EQ(SampleAt(picture, 1, 1, 0), 0u);
    EXPECT_EQ(SampleAt(picture, 1, 0, 0), 255u);

    // 4-bit colour table.
    ASSERT_TRUE(loaded.AttachHandle(BmpBlock(2, 1, 4, {{0, 0, 255, 0}, {255, 0, 0, 0}}, {0x10, 0, 0, 0})));
    ASSERT_TRUE(codecs::PictureFromBmp(loaded, {}, picture).ok());
    EXPECT_EQ(picture.info.layout, PixelLayout::Palette);
    EXPECT_EQ(PictureAt(picture, 0, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(PictureAt(picture, 1, 0), (Rgb{255, 0, 0}));

    // An index past the table.
    ASSERT_TRUE(loaded.AttachHandle(BmpBlock(2, 1, 4, {{0, 0, 255, 0}, {255, 0, 0, 0}}, {0x12, 0, 0, 0})));
    EXPECT_EQ(codecs::PictureFromBmp(loaded, {}, picture).status, DecodeStatus::Damaged);
    EXPECT_TRUE(picture.Empty());
}

TEST(BmpLayouts, ThirtyTwoBitKeepsItsFourthByteAndTopDownRowsAreTurned) {
    DIBImage loaded;
    // 2 x 2, top-down, BGRA: the first stored row is the top.
    BITMAPINFOHEADER header = InfoHeader(2, -2, 32);
    const std::vector<std::uint8_t> bits = {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255, 10, 11, 12, 0};
    ASSERT_TRUE(loaded.AttachHandle(NewPackedDib(header, {}, bits)));
    codecs::Picture picture;
    ASSERT_TRUE(codecs::PictureFromBmp(loaded, {}, picture).ok());
    EXPECT_EQ(picture.info.layout, PixelLayout::Rgba);
    ASSERT_EQ(picture.Channels(), 4u);
    EXPECT_EQ(PictureAt(picture, 0, 0), (Rgb{3, 2, 1}));
    EXPECT_EQ(SampleAt(picture, 1, 0, 3), 128u);
    EXPECT_EQ(SampleAt(picture, 0, 1, 3), 255u);

    DIBImage written;
    ASSERT_TRUE(codecs::BmpFromPicture(picture, written));
    EXPECT_EQ(written.GetBitCount(), 32);
    EXPECT_EQ(written.GetRow(1)[7], 128);  // bottom-up: stored row 1 is the top

    // A fourth byte that is 0 everywhere is no alpha, but stays 32-bit.
    const std::vector<std::uint8_t> padded = {1, 2, 3, 0, 4, 5, 6, 0};
    ASSERT_TRUE(loaded.AttachHandle(NewPackedDib(InfoHeader(2, 1, 32), {}, padded)));
    ASSERT_TRUE(codecs::PictureFromBmp(loaded, {}, picture).ok());
    EXPECT_EQ(picture.info.layout, PixelLayout::Rgb);
    ASSERT_EQ(picture.Channels(), 3u);
    EXPECT_EQ(PictureAt(picture, 1, 0), (Rgb{6, 5, 4}));
    ASSERT_TRUE(codecs::BmpFromPicture(picture, written));
    EXPECT_EQ(written.GetBitCount(), 32);
}

// Blocks as the library's reader leaves them: masks after a 40-byte
// header are the first entries of the table, counted in biClrUsed.
TEST(BmpLayouts, BlocksKeepTheirMasksAndRunsAndShortOnesAreDamaged) {
    DIBImage loaded;
    codecs::Picture picture;
    const std::vector<RGBQUAD> masks565 = {{0x00, 0xF8, 0, 0}, {0xE0, 0x07, 0, 0}, {0x1F, 0x00, 0, 0}};
    // 2 x 1 at 5-6-5: pure red, then 1/31 blue.
    ASSERT_TRUE(loaded.AttachHandle(BmpBlock(2, 1, 16, masks565, {0x00, 0xF8, 0x01, 0x00}, BI_BITFIELDS)));
    ASSERT_TRUE(codecs::PictureFromBmp(loaded, {}, picture).ok());
    EXPECT_EQ(PictureAt(picture, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(PictureAt(picture, 1, 0), (Rgb{0, 0, 8}));
    // A 40-byte header that says it has masks but holds none.
    ASSERT_TRUE(loaded.AttachHandle(BmpBlock(2, 2, 32, {}, std::vector<std::uint8_t>(16), BI_BITFIELDS)));
    EXPECT_EQ(codecs::PictureFromBmp(loaded, {}, picture).status, DecodeStatus::UnsupportedLayout);
    // RLE8: a run of two index-1 pixels, end of picture; the row above is skipped.
    ASSERT_TRUE(loaded.AttachHandle(BmpBlock(2, 2, 8, {{0, 0, 0, 0}, {0, 0, 255, 0}}, {2, 1, 0, 1}, BI_RLE8)));
    ASSERT_TRUE(codecs::PictureFromBmp(loaded, {}, picture).ok());
    ASSERT_EQ(picture.Channels(), 4u);
    EXPECT_EQ(SampleAt(picture, 1, 1, 0), 255u);
    EXPECT_EQ(SampleAt(picture, 1, 1, 3), 255u);
    EXPECT_EQ(SampleAt(picture, 0, 0, 3), 0u);
    // A header promising 100 rows over a block that holds two.
    ASSERT_TRUE(loaded.AttachHandle(NewPackedDib(InfoHeader(2, 2, 24), {}, std::vector<std::uint8_t>(16))));
    loaded.GetHeader()->biHeight = 100;
    EXPECT_EQ(codecs::PictureFromBmp(loaded, {}, picture).status, DecodeStatus::Damaged);
}

TEST(BmpLayouts, GreyAndPalettePicturesAreWrittenWithAColourTable) {
    codecs::Picture picture;
    FillSamples(picture, 3, 2, 1, 8, [](std::uint32_t x, std::uint32_t y, unsigned) { return x * 100 + y; });
    DIBImage written;
    ASSERT_TRUE(codecs::BmpFromPicture(picture, written));
    EXPECT_EQ(written.GetBitCount(), 8);
    EXPECT_EQ(written.GetHeader()->biClrUsed, 256u);
    EXPECT_EQ(written.GetRow(0)[2], 201);  // the bottom row first

    FillPicture(picture, 3, 1, [](int x, int) { return x == 1 ? Rgb{1, 2, 3} : Rgb{250, 0, 0}; });
    picture.info.layout = PixelLayout::Palette;
    ASSERT_TRUE(codecs::BmpFromPicture(picture, written));
    EXPECT_EQ(written.GetBitCount(), 8);
    ASSERT_EQ(written.GetHeader()->biClrUsed, 2u);
    codecs::Picture back;
    ASSERT_TRUE(codecs::PictureFromBmp(written, {}, back).ok());
    EXPECT_EQ(back.info.layout, PixelLayout::Palette);
    EXPECT_EQ(PictureAt(back, 1, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(PictureAt(back, 2, 0), (Rgb{250, 0, 0}));
}

}  // namespace
}  // namespace zuzuviz::testing
