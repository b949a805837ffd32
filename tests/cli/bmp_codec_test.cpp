// BMP files of every layout the decoder reads, written byte by byte: the
// samples each gives, the run-length escapes, the refusals with their
// reasons, what --accept-damaged recovers, and JPEG or PNG data inside.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "codecs/bmp_codec.h"
#include "codecs/bmp_layouts.h"
#include "codecs/jpeg_codec.h"
#include "codecs/png_codec.h"
#include "tests/cli/bmp_fixtures.h"
#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;
using Samples = std::vector<std::uint32_t>;

[[maybe_unused]] constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// Colour 0 is not black, so that skipped pixels show which colour they take.
const std::vector<std::uint32_t> kTable = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF};

Samples AllSamples(const codecs::Picture& picture) {
    Samples samples;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        for (std::uint32_t x = 0; x < picture.Width(); ++x) {
            for (unsigned c = 0; c < picture.Channels(); ++c) samples.push_back(SampleAt(picture, x, y, c));
        }
    }
    return samples;
}

codecs::DecodeResult Decode(const std::vector<std::uint8_t>& file, codecs::Picture& picture,
                            const codecs::DecodeOptions& options = {}) {
    return codecs::DecodeBmp(file.data(), file.size(), options, picture);
}

BmpFixture Plain(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::vector<std::uint8_t> bits) {
    BmpFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.bitCount = bitCount;
    fixture.bits = std::move(bits);
    return fixture;
}

BmpFixture Indexed(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::vector<std::uint8_t> bits,
                   std::vector<std::uint32_t> table = kTable) {
    BmpFixture fixture = Plain(width, height, bitCount, std::move(bits));
    fixture.table = std::move(table);
    fixture.coloursUsed = static_cast<std::uint32_t>(fixture.table.size());
    return fixture;
}

BmpFixture Masked(std::uint32_t headerBytes, std::uint16_t bitCount, std::uint32_t compression,
                  std::vector<std::uint32_t> masks, std::vector<std::uint8_t> bits, std::int32_t width) {
    BmpFixture fixture = Plain(width, 1, bitCount, std::move(bits));
    fixture.headerBytes = headerBytes;
    fixture.compression = compression;
    fixture.masks = std::move(masks);
    return fixture;
}

BmpFixture WithHeader(BmpFixture fixture, std::uint32_t headerBytes, bool fileHeader = true) {
    fixture.headerBytes = headerBytes;
    fixture.fileHeader = fileHeader;
    return fixture;
}

struct LayoutCase {
    const char* name;
    BmpFixture fixture;
    unsigned channels;
    unsigned bits;
    Samples samples;  // top row first
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class BmpLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BmpLayout, GivesItsSamples) {
    const LayoutCase& c = GetParam();
    codecs::Picture picture;
    const codecs::DecodeResult result = Decode(BmpBytes(c.fixture), picture);
    ASSERT_TRUE(result.ok()) << result.detail;
    EXPECT_EQ(picture.Channels(), c.channels);
    EXPECT_EQ(picture.BitsPerSample(), c.bits);
    EXPECT_EQ(AllSamples(picture), c.samples);
}

const std::vector<std::uint32_t> kGreyTable = {0x000000, 0x404040, 0xFFFFFF};
const std::vector<std::uint32_t> kMasks565 = {0xF800, 0x07E0, 0x001F};
const std::vector<std::uint32_t> kMasks8888 = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};
const std::vector<std::uint32_t> kCoreTable = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0, 0,
                                               0,        0,        0,        0,        0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Layouts, BmpLayout,
    ::testing::Values(
        // Stored bottom row 1 0 1, top row 0 1 0, each padded to 4 bytes.
        LayoutCase{"OneBit",
                   Indexed(3, 2, 1, PaddedRows({{0xA0}, {0x40}}), {0x102030, 0xFF0000}),
                   3,
                   8,
                   {16, 32, 48, 255, 0, 0, 16, 32, 48, 255, 0, 0, 16, 32, 48, 255, 0, 0}},
        LayoutCase{
            "TwoBit", Indexed(4, 1, 2, PaddedRows({{0x1B}})), 3, 8, {16, 32, 48, 255, 0, 0, 0, 255, 0, 0, 0, 255}},
        LayoutCase{"FourBit", Indexed(3, 1, 4, PaddedRows({{0x12, 0x30}})), 3, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255}},
        LayoutCase{"EightBitGreyTable", Indexed(2, 1, 8, PaddedRows({{2, 1}}), kGreyTable), 1, 8, {255, 64}},
        LayoutCase{"TopDown24", Plain(1, -2, 24, PaddedRows({{1, 2, 3}, {4, 5, 6}})), 3, 8, {3, 2, 1, 6, 5, 4}},
        // 5-5-5 by default: white, blue 1 of 31, red 31, green 16 of 31.
        LayoutCase{"Sixteen555",
                   Plain(4, 1, 16, PaddedRows({Pixels16({0x7FFF, 0x0001, 0x7C00, 0x0200})})),
                   3,
                   8,
                   {255, 255, 255, 0, 0, 8, 255, 0, 0, 0, 132, 0}},
        // Green 1 and 32 of 63, magenta.
        LayoutCase{"Sixteen565",
                   Masked(40, 16, kBitFields, kMasks565, PaddedRows({Pixels16({0x0020, 0x0400, 0xF81F})}), 3),
                   3,
                   8,
                   {0, 4, 0, 0, 130, 0, 255, 0, 255}},
        // 4-4-4-4 in a 56-byte header: 15 is 255, 8 is 136.
        LayoutCase{
            "Sixteen4444",
            Masked(56, 16, kBitFields, {0x0F00, 0x00F0, 0x000F, 0xF000}, PaddedRows({Pixels16({0xF00F, 0x8F80})}), 2),
            4,
            8,
            {0, 0, 255, 255, 255, 136, 0, 136}},
        LayoutCase{"ThirtyTwoFourthByteAlpha",
                   Plain(2, 1, 32, Pixels32({0x80102030, 0x00FFFFFF})),
                   4,
                   8,
                   {16, 32, 48, 128, 255, 255, 255, 0}},
        LayoutCase{"ThirtyTwoFourthByteZero",
                   Plain(2, 1, 32, Pixels32({0x00102030, 0x00FFFFFF})),
                   3,
                   8,
                   {16, 32, 48, 255, 255, 255}},
        LayoutCase{
            "ThirtyTwoV5HeaderIsOpaque", WithHeader(Plain(1, 1, 32, Pixels32({0x80102030})), 124), 3, 8, {16, 32, 48}},
        // An alpha mask is taken as it stands, 0 too.
        LayoutCase{"ThirtyTwoAlphaMaskV4",
                   Masked(108, 32, kBitFields, kMasks8888, Pixels32({0x00102030}), 1),
                   4,
                   8,
                   {16, 32, 48, 0}},
        LayoutCase{"AlphaBitFieldsAfter40",
                   Masked(40, 32, kAlphaBitFields, kMasks8888, Pixels32({0x7F102030}), 1),
                   4,
                   8,
                   {16, 32, 48, 127}},
        // 10-bit fields give 16 bits: 1023, 512 and 1 of 1023.
        LayoutCase{"TenBitFields",
                   Masked(40, 32, kBitFields, {0x3FF00000, 0x000FFC00, 0x000003FF},
                          Pixels32({(1023u << 20) | (512u << 10) | 1u}), 1),
                   3,
                   16,
                   {65535, 32800, 64}},
        LayoutCase{"Os2CoreHeader",
                   WithHeader(Indexed(2, 1, 4, PaddedRows({{0x31}}), kCoreTable), 12),
                   3,
                   8,
                   {0, 0, 255, 255, 0, 0}},
        LayoutCase{"Os2Header16", WithHeader(Indexed(2, 1, 8, PaddedRows({{2, 3}})), 16), 3, 8, {0, 255, 0, 0, 0, 255}},
        LayoutCase{
            "Os2Header64", WithHeader(Indexed(2, 1, 8, PaddedRows({{0, 1}})), 64), 3, 8, {16, 32, 48, 255, 0, 0}},
        LayoutCase{"NoFileHeader", WithHeader(Plain(1, 1, 24, PaddedRows({{1, 2, 3}})), 40, false), 3, 8, {3, 2, 1}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Run-length data: the index of each pixel, top row first; -1 where the
// data skips it.
struct RleCase {
    const char* name;
    std::uint32_t compression;
    std::int32_t height;
    std::vector<std::uint8_t> data;
    std::vector<int> indices;
};

void PrintTo(const RleCase& c, std::ostream* out) { *out << c.name; }

class BmpRunLength : public ::testing::TestWithParam<RleCase> {};

TEST_P(BmpRunLength, SetsAndSkipsPixels) {
    const RleCase& c = GetParam();
    BmpFixture fixture = Indexed(4, c.height, c.compression == kRle8 ? 8 : 4, c.data);
    fixture.compression = c.compression;
    codecs::Picture picture;
    const codecs::DecodeResult result = Decode(BmpBytes(fixture), picture);
    ASSERT_TRUE(result.ok()) << result.detail;
    bool skips = false;
    for (int index : c.indices) skips = skips || index < 0;
    ASSERT_EQ(picture.Channels(), skips ? 4u : 3u);
    EXPECT_EQ(picture.info.alphaMarksSkippedPixels, skips);
    Samples expected;
    for (int index : c.indices) {
        const std::uint32_t colour = kTable[index < 0 ? 0 : index];
        expected.insert(expected.end(), {colour >> 16, colour >> 8 & 0xFF, colour & 0xFF});
        if (skips) expected.push_back(index < 0 ? 0 : 255);
    }
    EXPECT_EQ(AllSamples(picture), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Escapes, BmpRunLength,
    ::testing::Values(
        RleCase{
            "RunsAndLiteralsFillEveryPixel", kRle8, 2, {4, 1, 0, 0, 0, 4, 0, 1, 2, 3, 0, 1}, {0, 1, 2, 3, 1, 1, 1, 1}},
        RleCase{"EndOfLineSkipsTheRestOfTheRow", kRle8, 2, {2, 1, 0, 0, 4, 2, 0, 1}, {2, 2, 2, 2, 1, 1, -1, -1}},
        RleCase{"DeltaMovesRightAndUp", kRle8, 2, {1, 1, 0, 2, 2, 1, 1, 3, 0, 1}, {-1, -1, -1, 3, 1, -1, -1, -1}},
        RleCase{"EarlyEndOfPicture", kRle8, 2, {4, 1, 0, 1}, {-1, -1, -1, -1, 1, 1, 1, 1}},
        RleCase{"NoEndOfPictureAfterTheLastRow", kRle8, 2, {4, 1, 0, 0, 4, 2, 0, 0}, {2, 2, 2, 2, 1, 1, 1, 1}},
        RleCase{"TopDown", kRle8, -2, {4, 1, 0, 0, 4, 2, 0, 1}, {1, 1, 1, 1, 2, 2, 2, 2}},
        RleCase{"FourBitRunsAlternateAndOddLiteralsPad",
                kRle4,
                2,
                {4, 0x12, 0, 0, 0, 3, 0x30, 0x10, 0, 1},
                {3, 0, 1, -1, 1, 2, 1, 2}}),
    [](const ::testing::TestParamInfo<RleCase>& info) { return std::string(info.param.name); });

// Each refusal with its reason; unsupported layouts are named so even when
// their data is missing too.
TEST(BmpDecode, RefusalsSayTheTrueReason) {
    std::vector<std::uint8_t> cutHeader = BmpBytes(Plain(2, 2, 24, std::vector<std::uint8_t>(16)));
    cutHeader.resize(30);
    std::vector<std::uint8_t> smallHeader = BmpBytes(Plain(2, 2, 24, std::vector<std::uint8_t>(16)));
    smallHeader[14] = 8;
    BmpFixture runs = Indexed(4, 2, 8, {4, 1, 0, 0});
    runs.compression = kRle8;
    BmpFixture rle8At4 = Indexed(4, 1, 4, {4, 1, 0, 1});
    rle8At4.compression = kRle8;
    BmpFixture manyColours = WithHeader(Indexed(1, 1, 8, {0, 0, 0, 0}), 40, false);
    manyColours.coloursUsed = 256;
    BmpFixture cutMasks = WithHeader(Masked(40, 16, kBitFields, {0xF800, 0x07E0}, {}, 1), 40, false);
    BmpFixture huffman = WithHeader(Indexed(8, 8, 1, {}), 64);
    huffman.compression = kBitFields;
    BmpFixture rle24 = WithHeader(Plain(8, 8, 24, {}), 64);
    rle24.compression = 4;
    BmpFixture cmyk = Plain(1, 1, 32, Pixels32({0}));
    cmyk.compression = 11;
    BmpFixture unknown = Plain(1, 1, 24, {});
    unknown.compression = 9;
    const auto runLength = [](std::vector<std::uint8_t> data) {
        BmpFixture fixture = Indexed(4, 2, 8, std::move(data));
        fixture.compression = kRle8;
        return BmpBytes(fixture);
    };
    std::vector<std::uint8_t> threePlanes = BmpBytes(Plain(1, 1, 24, PaddedRows({{1, 2, 3}})));
    threePlanes[26] = 3;  // biPlanes
    BmpFixture oversizedTable = Indexed(1, 1, 8, PaddedRows({{0}}));
    oversizedTable.coloursUsed = 300;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        DecodeStatus status;
        std::string detail;
    };
    const Case cases[] = {
        {"header cut short", cutHeader, DecodeStatus::Damaged, "the file ends inside its header"},
        {"header of 8 bytes", smallHeader, DecodeStatus::Damaged, "a bitmap header of 8 bytes"},
        {"rows cut short", BmpBytes(Plain(2, 2, 24, std::vector<std::uint8_t>(12))), DecodeStatus::Damaged,
         "the file ends before its last row"},
        {"runs cut short", BmpBytes(runs), DecodeStatus::Damaged, "the run-length data ends before the picture does"},
        {"run past the row's end", runLength({6, 2, 0, 0, 4, 3, 0, 1}), DecodeStatus::Damaged,
         "the run-length data reaches past the end of a row"},
        {"literal past the row's end", runLength({0, 5, 1, 1, 1, 1, 1, 0, 0, 0, 4, 3, 0, 1}), DecodeStatus::Damaged,
         "the run-length data reaches past the end of a row"},
        {"move past the row's end", runLength({0, 2, 5, 0, 0, 1}), DecodeStatus::Damaged,
         "the run-length data reaches past the end of a row"},
        {"move past the top", runLength({4, 1, 0, 2, 0, 2, 0, 1}), DecodeStatus::Damaged,
         "the run-length data reaches past the end of the picture"},
        {"runs after the last row", runLength({4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 1}), DecodeStatus::Damaged,
         "the run-length data reaches past the end of the picture"},
        {"three planes", threePlanes, DecodeStatus::Damaged, "3 planes where a BMP has 1"},
        {"table larger than its room", BmpBytes(oversizedTable), DecodeStatus::Damaged,
         "a colour table of 300 entries where the file has room for 4"},
        {"RLE8 at 4 bits", BmpBytes(rle8At4), DecodeStatus::Damaged, "RLE8 pixels of 4 bits"},
        {"index past the table", BmpBytes(Indexed(1, 1, 8, PaddedRows({{7}}))), DecodeStatus::Damaged,
         "a pixel names a colour beyond the colour table"},
        {"negative width", BmpBytes(Plain(-2, 2, 24, std::vector<std::uint8_t>(16))), DecodeStatus::Damaged,
         "a negative width"},
        {"table cut short", BmpBytes(manyColours), DecodeStatus::Damaged, "the file ends inside its colour table"},
        {"masks cut short", BmpBytes(cutMasks), DecodeStatus::Damaged, "the file ends inside its colour masks"},
        {"OS/2 Huffman, no data", BmpBytes(huffman), DecodeStatus::UnsupportedLayout,
         "OS/2 BMP with Huffman-coded pixels"},
        {"OS/2 RLE24, no data", BmpBytes(rle24), DecodeStatus::UnsupportedLayout, "OS/2 BMP with RLE24 pixels"},
        {"CMYK", BmpBytes(cmyk), DecodeStatus::UnsupportedLayout, "CMYK BMP"},
        {"64 bits", BmpBytes(Plain(1, 1, 64, std::vector<std::uint8_t>(8))), DecodeStatus::UnsupportedLayout,
         "64-bit BMP"},
        {"compression 9", BmpBytes(unknown), DecodeStatus::UnsupportedLayout, "BMP compression 9"},
        {"masks with gaps", BmpBytes(Masked(40, 16, kBitFields, {0xF0F0, 0x0F00, 0x000F}, Pixels16({0}), 1)),
         DecodeStatus::UnsupportedLayout, "a bit-field mask with gaps in it"},
        {"masks at 24 bits", BmpBytes(Masked(40, 24, kBitFields, kMasks565, {0, 0, 0, 0}, 1)),
         DecodeStatus::UnsupportedLayout, "bit-field masks at 24 bits per pixel"},
        {"width 0", BmpBytes(Plain(0, 2, 24, {})), DecodeStatus::NoPixels, "0 x 2"},
        // However long the other side, a side of 0 costs nothing.
        {"width 0, height 2^31 - 1", BmpBytes(Plain(0, 0x7FFFFFFF, 8, {})), DecodeStatus::NoPixels, "0 x 2147483647"},
    };
    for (const Case& c : cases) {
        codecs::Picture picture;
        const codecs::DecodeResult result = Decode(c.file, picture);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.detail;
        EXPECT_EQ(result.detail, c.detail) << c.name;
        EXPECT_TRUE(picture.Empty()) << c.name;
    }
    codecs::DecodeOptions limited;
    limited.pixelLimit = 99;
    codecs::Picture picture;
    EXPECT_EQ(Decode(BmpBytes(Plain(10, 10, 24, std::vector<std::uint8_t>(320))), picture, limited).status,
              DecodeStatus::OverPixelLimit);
}

// With --accept-damaged: rows that never arrived read as zero bytes, runs
// that stop early leave skipped pixels, colours beyond the table are
// colour 0; each fault is listed.
TEST(BmpDecode, AcceptDamagedDecodesWhatTheFileHolds) {
    codecs::DecodeOptions accept;
    accept.acceptDamaged = true;
    codecs::Picture picture;
    // 1 x 2 at 24 bits: the bottom row arrived, the top one did not.
    ASSERT_TRUE(Decode(BmpBytes(Plain(1, 2, 24, PaddedRows({{1, 2, 3}}))), picture, accept).ok());
    EXPECT_EQ(AllSamples(picture), (Samples{0, 0, 0, 3, 2, 1}));
    EXPECT_EQ(picture.info.damage, std::vector<std::string>{"the file ends before its last row"});

    BmpFixture runs = Indexed(2, 2, 8, {2, 1, 0, 0, 1, 2});
    runs.compression = kRle8;
    ASSERT_TRUE(Decode(BmpBytes(runs), picture, accept).ok());
    EXPECT_EQ(AllSamples(picture), (Samples{0, 255, 0, 255, 16, 32, 48, 0, 255, 0, 0, 255, 255, 0, 0, 255}));
    EXPECT_EQ(picture.info.damage, std::vector<std::string>{"the run-length data ends before the picture does"});

    ASSERT_TRUE(Decode(BmpBytes(Indexed(2, 1, 8, PaddedRows({{9, 1}}))), picture, accept).ok());
    EXPECT_EQ(AllSamples(picture), (Samples{16, 32, 48, 255, 0, 0}));
    EXPECT_EQ(picture.info.damage, std::vector<std::string>{"a pixel names a colour beyond the colour table"});

    // A run past the row's end loses the pixels beyond it.
    BmpFixture pastRow = Indexed(2, 1, 8, {3, 2, 0, 1});
    pastRow.compression = kRle8;
    ASSERT_TRUE(Decode(BmpBytes(pastRow), picture, accept).ok());
    EXPECT_EQ(AllSamples(picture), (Samples{0, 255, 0, 0, 255, 0}));
    EXPECT_EQ(picture.info.damage, std::vector<std::string>{"the run-length data reaches past the end of a row"});

    std::vector<std::uint8_t> twoPlanes = BmpBytes(Plain(1, 1, 24, PaddedRows({{1, 2, 3}})));
    twoPlanes[26] = 2;
    ASSERT_TRUE(Decode(twoPlanes, picture, accept).ok());
    EXPECT_EQ(AllSamples(picture), (Samples{3, 2, 1}));
    EXPECT_EQ(picture.info.damage, std::vector<std::string>{"2 planes where a BMP has 1"});
}

// JPEG and PNG data as the bits go through their own decoders; their size
// must be the header's.
TEST(BmpDecode, JpegAndPngDataInside) {
    codecs::Picture source;
    FillPicture(source, 4, 3, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(60 * x), static_cast<std::uint8_t>(80 * y), 90};
    });
    const std::vector<std::uint8_t> png = EncodePngBytes(source);
    const std::vector<std::uint8_t> jpeg = EncodeJpegBytes(source, 95);
    const auto inside = [](std::uint32_t compression, std::int32_t width, const std::vector<std::uint8_t>& data) {
        BmpFixture fixture = Plain(width, 3, 0, data);
        fixture.compression = compression;
        return BmpBytes(fixture);
    };
    codecs::Picture fromBmp;
    codecs::Picture direct;
    ASSERT_TRUE(Decode(inside(5, 4, png), fromBmp).ok());
    ASSERT_TRUE(codecs::DecodePng(png.data(), png.size(), {}, direct).ok());
    EXPECT_EQ(AllSamples(fromBmp), AllSamples(direct));
    EXPECT_EQ(fromBmp.info.sourceFormat, codecs::FileFormat::Bmp);
    ASSERT_TRUE(Decode(inside(4, 4, jpeg), fromBmp).ok());
    ASSERT_TRUE(codecs::DecodeJpeg(jpeg.data(), jpeg.size(), {}, direct).ok());
    EXPECT_EQ(AllSamples(fromBmp), AllSamples(direct));

    codecs::DecodeResult result = Decode(inside(5, 5, png), fromBmp);
    EXPECT_EQ(result.status, DecodeStatus::Damaged);
    EXPECT_EQ(result.detail, "its PNG data is 4 x 3 pixels, its header says 5 x 3");
    result = Decode(inside(4, 4, png), fromBmp);
    EXPECT_EQ(result.detail, "its bits are not JPEG data");
    std::vector<std::uint8_t> cut(png.begin(), png.end() - 20);
    result = Decode(inside(5, 4, cut), fromBmp);
    EXPECT_EQ(result.status, DecodeStatus::Damaged);
    EXPECT_EQ(result.detail.rfind("its PNG data: ", 0), 0u) << result.detail;
}

// Where the output has no alpha, skipped pixels show colour 0 instead of
// the white that transparency is laid onto.
TEST(BmpDecode, SkippedPixelsShowColourZeroInJpeg) {
    BmpFixture runs = Indexed(8, 8, 8, {8, 1, 0, 1});
    runs.compression = kRle8;
    codecs::Picture picture;
    ASSERT_TRUE(Decode(BmpBytes(runs), picture).ok());
    const std::vector<std::uint8_t> jpeg = EncodeJpegBytes(picture, 100, codecs::JpegSubsampling::Yuv444);
    codecs::Picture back;
    ASSERT_TRUE(codecs::DecodeJpeg(jpeg.data(), jpeg.size(), {}, back).ok());
    const Rgb skipped = PictureAt(back, 3, 0);
    EXPECT_NEAR(skipped.red, 16, 3);
    EXPECT_NEAR(skipped.blue, 48, 3);
}

// The library's reader keeps masks after a 40-byte header as the first
// table entries: its blocks decode to what their files do.
TEST(BmpDecode, LibraryBlocksDecodeAsTheirFilesDo) {
    BmpFixture runs = Indexed(4, 2, 4, {4, 0x12, 0, 0, 0, 3, 0x30, 0x10, 0, 1});
    runs.compression = kRle4;
    BmpFixture masksBeforeTable = Masked(40, 16, kBitFields, kMasks565, PaddedRows({Pixels16({0x0020, 0xF81F})}), 2);
    masksBeforeTable.table = {0x123456, 0x654321};
    masksBeforeTable.coloursUsed = 2;
    const BmpFixture fixtures[] = {
        Indexed(3, 2, 4, PaddedRows({{0x12, 0x30}, {0x01, 0x20}})),
        Masked(40, 16, kBitFields, kMasks565, PaddedRows({Pixels16({0x0020, 0x0400, 0xF81F})}), 3),
        masksBeforeTable,
        Masked(40, 32, kAlphaBitFields, kMasks8888, Pixels32({0x7F102030, 0x80FFFFFF}), 2),
        Masked(108, 32, kBitFields, kMasks8888, Pixels32({0x00102030}), 1),
        WithHeader(Indexed(2, 1, 4, PaddedRows({{0x31}}), kCoreTable), 12),
        runs,
    };
    const std::string path = ::testing::TempDir() + "zuzuviz_bmp_codec_block.bmp";
    for (const BmpFixture& fixture : fixtures) {
        const std::vector<std::uint8_t> file = BmpBytes(fixture);
        WriteFile(path, file);
        DIBImage loaded;
        ASSERT_TRUE(loaded.LoadFromFile(path.c_str()));
        codecs::Picture fromBlock;
        codecs::Picture fromFile;
        const codecs::DecodeResult result = codecs::PictureFromBmp(loaded, {}, fromBlock);
        ASSERT_TRUE(result.ok()) << fixture.bitCount << " bits: " << result.detail;
        ASSERT_TRUE(Decode(file, fromFile).ok());
        EXPECT_EQ(fromBlock.Channels(), fromFile.Channels()) << fixture.bitCount << " bits";
        EXPECT_EQ(AllSamples(fromBlock), AllSamples(fromFile)) << fixture.bitCount << " bits";
    }
    std::remove(path.c_str());
}

}  // namespace
}  // namespace zuzuviz::testing
