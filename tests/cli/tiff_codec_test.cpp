// TIFF decoding of files libtiff writes tag by tag (every layout the tool
// reads, and the ones it refuses), encoding and reading back, damage,
// pages, orientation, and libtiff's messages kept per file.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <tuple>

#include "codecs/tiff_codec.h"
#include "codecs/tiff_memory_io.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/cli/tiff_fixtures.h"

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;
using codecs::PixelLayout;
using codecs::TiffCompression;

codecs::DecodeResult Decode(const std::vector<std::uint8_t>& bytes, codecs::Picture& picture,
                            const codecs::DecodeOptions& options = {}) {
    return codecs::DecodeTiff(bytes.data(), bytes.size(), options, picture);
}

std::vector<std::uint8_t> Encode(const codecs::Picture& picture,
                                 TiffCompression compression = TiffCompression::Default) {
    codecs::TiffSettings settings;
    settings.compression = compression;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(codecs::EncodeTiff(picture, settings, bytes, error), codecs::EncodeStatus::Ok) << error;
    return bytes;
}

// Every sample of the picture, row by row, for comparisons that print.
std::vector<std::uint32_t> Samples(const codecs::Picture& picture) {
    std::vector<std::uint32_t> samples;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        for (std::uint32_t x = 0; x < picture.Width(); ++x) {
            for (unsigned c = 0; c < picture.Channels(); ++c) samples.push_back(SampleAt(picture, x, y, c));
        }
    }
    return samples;
}

// A layout read: the page, then what its picture must hold.
struct ReadCase {
    const char* name;
    TiffPage page;
    PixelLayout layout;
    unsigned channels;
    unsigned bits;
    std::uint8_t fileDepth;
    // The expected sample c of pixel (x, y).
    std::function<std::uint32_t(std::uint32_t, std::uint32_t, unsigned)> expected;
};

// Named by its name: gtest's fallback would print the padding bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

TiffPage Page(std::uint32_t width, std::uint32_t height, std::uint16_t bits, std::uint16_t samples,
              std::uint16_t photometric) {
    TiffPage page;
    page.width = width;
    page.height = height;
    page.bits = bits;
    page.samples = samples;
    page.photometric = photometric;
    return page;
}

std::vector<std::uint16_t> ColourMap(std::size_t entries, bool eightBit) {
    std::vector<std::uint16_t> map(3 * entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const auto value = static_cast<std::uint16_t>(i * 255 / (entries - 1));
        const std::uint16_t scale = eightBit ? 1 : 257;
        map[i] = static_cast<std::uint16_t>(value * scale);
        map[entries + i] = static_cast<std::uint16_t>((255 - value) * scale);
        map[2 * entries + i] = static_cast<std::uint16_t>((value / 2) * scale);
    }
    return map;
}

std::vector<ReadCase> ReadCases() {
    std::vector<ReadCase> cases;
    const auto add = [&](ReadCase c) { cases.push_back(std::move(c)); };
    {
        TiffPage page = Page(11, 3, 1, 1, PHOTOMETRIC_MINISWHITE);
        page.sample = [](std::uint32_t x, std::uint32_t y, unsigned) { return (x + y) % 3 == 0 ? 1u : 0u; };
        add({"bilevel_miniswhite", page, PixelLayout::Grey, 1, 8, 1,
             [](std::uint32_t x, std::uint32_t y, unsigned) { return (x + y) % 3 == 0 ? 0u : 255u; }});
    }
    for (const std::uint16_t bits : {2, 4}) {
        TiffPage page = Page(9, 2, bits, 1, PHOTOMETRIC_MINISBLACK);
        const std::uint32_t top = (1u << bits) - 1;
        page.sample = [top](std::uint32_t x, std::uint32_t y, unsigned) { return (x + 3 * y) % (top + 1); };
        add({bits == 2 ? "grey2" : "grey4", page, PixelLayout::Grey, 1, 8, static_cast<std::uint8_t>(bits),
             [top](std::uint32_t x, std::uint32_t y, unsigned) { return (x + 3 * y) % (top + 1) * (255 / top); }});
    }
    for (const bool eightBitMap : {false, true}) {
        // A colour map of 8-bit values is taken as it is, a 16-bit one by its high byte.
        TiffPage page = Page(7, 3, 4, 1, PHOTOMETRIC_PALETTE);
        page.colourMap = ColourMap(16, eightBitMap);
        page.sample = [](std::uint32_t x, std::uint32_t y, unsigned) { return (x * 5 + y) % 16; };
        add({eightBitMap ? "palette4_eight_bit_map" : "palette4", page, PixelLayout::Palette, 3, 8, 4,
             [](std::uint32_t x, std::uint32_t y, unsigned c) {
                 const std::uint32_t value = (x * 5 + y) % 16 * 255 / 15;
                 return c == 0 ? value : c == 1 ? 255 - value : value / 2;
             }});
    }
    {
        TiffPage page = Page(5, 4, 2, 1, PHOTOMETRIC_PALETTE);
        page.colourMap = ColourMap(4, false);
        page.sample = [](std::uint32_t x, std::uint32_t, unsigned) { return x % 4; };
        add({"palette2", page, PixelLayout::Palette, 3, 8, 2, [](std::uint32_t x, std::uint32_t, unsigned c) {
                 const std::uint32_t value = x % 4 * 85;
                 return c == 0 ? value : c == 1 ? 255 - value : value / 2;
             }});
    }
    {
        // Premultiplied: 100 under alpha 128 is 199.2 straight; 0 alpha keeps 0.
        TiffPage page = Page(3, 1, 8, 4, PHOTOMETRIC_RGB);
        page.extraSamples = {EXTRASAMPLE_ASSOCALPHA};
        page.sample = [](std::uint32_t x, std::uint32_t, unsigned c) {
            const std::uint32_t alpha[3] = {128, 255, 0};
            return c == 3 ? alpha[x] : x == 2 ? 0u : 100u;
        };
        add({"rgba8_premultiplied", page, PixelLayout::Rgba, 4, 8, 8, [](std::uint32_t x, std::uint32_t, unsigned c) {
                 const std::uint32_t alpha[3] = {128, 255, 0};
                 const std::uint32_t colour[3] = {199, 100, 0};
                 return c == 3 ? alpha[x] : colour[x];
             }});
    }
    {
        TiffPage page = Page(2, 2, 16, 2, PHOTOMETRIC_MINISBLACK);
        page.extraSamples = {EXTRASAMPLE_ASSOCALPHA};
        page.sample = [](std::uint32_t x, std::uint32_t y, unsigned c) { return c == 1 ? 32768u + x + y : 1000u; };
        add({"grey_alpha16_premultiplied", page, PixelLayout::GreyAlpha, 2, 16, 16,
             [](std::uint32_t x, std::uint32_t y, unsigned c) {
                 const std::uint32_t alpha = 32768u + x + y;
                 return c == 1 ? alpha : (1000u * 65535u + alpha / 2) / alpha;
             }});
    }
    {
        // Separate planes in tiles that overhang the picture on both sides.
        TiffPage page = Page(20, 18, 16, 3, PHOTOMETRIC_RGB);
        page.separate = true;
        page.tileWidth = 16;
        page.tileHeight = 16;
        page.sample = [](std::uint32_t x, std::uint32_t y, unsigned c) {
            return (x * 3001 + y * 101 + c * 20000) & 0xFFFF;
        };
        add({"rgb16_tiles_planar", page, PixelLayout::Rgb, 3, 16, 16, page.sample});
    }
    {
        // An unspecified extra sample is left out.
        TiffPage page = Page(4, 5, 8, 4, PHOTOMETRIC_RGB);
        page.extraSamples = {EXTRASAMPLE_UNSPECIFIED};
        page.rowsPerStrip = 2;
        add({"rgb8_unspecified_extra", page, PixelLayout::Rgb, 3, 8, 8, page.sample});
    }
    {
        // CMYK without a profile: (255 - ink)(255 - black) / 255, rounded.
        TiffPage page = Page(3, 2, 8, 4, PHOTOMETRIC_SEPARATED);
        page.sample = [](std::uint32_t x, std::uint32_t y, unsigned c) { return c == 3 ? 51u * y : 100u * x + c; };
        add({"cmyk8", page, PixelLayout::Rgb, 3, 8, 8, [](std::uint32_t x, std::uint32_t y, unsigned c) {
                 return ((255 - (100 * x + c)) * (255 - 51 * y) + 127) / 255;
             }});
    }
    {
        TiffPage page = Page(3, 2, 16, 5, PHOTOMETRIC_SEPARATED);
        page.extraSamples = {EXTRASAMPLE_UNASSALPHA};
        page.separate = true;
        page.sample = [](std::uint32_t x, std::uint32_t, unsigned c) {
            return c == 4 ? 257u * 9 * x : c == 3 ? 0u : 0xFFFFu;
        };
        add({"cmyka16_planar", page, PixelLayout::Rgba, 4, 8, 8,
             [](std::uint32_t x, std::uint32_t, unsigned c) { return c == 3 ? 9u * x : 0u; }});
    }
    {
        // Y, Cb, Cr of 128 is mid grey, through libtiff's RGBA reader.
        TiffPage page = Page(4, 2, 8, 3, PHOTOMETRIC_YCBCR);
        page.sample = [](std::uint32_t, std::uint32_t, unsigned) { return 128u; };
        add({"ycbcr_uncompressed", page, PixelLayout::Rgb, 3, 8, 8,
             [](std::uint32_t, std::uint32_t, unsigned) { return 128u; }});
    }
    {
        TiffPage page = Page(16, 16, 8, 3, PHOTOMETRIC_YCBCR);
        page.compression = COMPRESSION_JPEG;
        page.sample = [](std::uint32_t, std::uint32_t, unsigned) { return 180u; };
        add({"ycbcr_jpeg", page, PixelLayout::Rgb, 3, 8, 8,
             [](std::uint32_t, std::uint32_t, unsigned) { return 180u; }});
    }
    return cases;
}

class TiffReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TiffReadTest, DecodesToTheExpectedSamples) {
    const ReadCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = TiffBytes({c.page});
    codecs::Picture picture;
    const codecs::DecodeResult result = Decode(bytes, picture);
    ASSERT_TRUE(result.ok()) << result.detail;
    EXPECT_EQ(picture.info.sourceFormat, codecs::FileFormat::Tiff);
    EXPECT_EQ(picture.info.layout, c.layout);
    EXPECT_EQ(picture.info.bitDepth, c.fileDepth);
    ASSERT_EQ(picture.Width(), c.page.width);
    ASSERT_EQ(picture.Height(), c.page.height);
    ASSERT_EQ(picture.Channels(), c.channels);
    ASSERT_EQ(picture.BitsPerSample(), c.bits);
    // JPEG is within one step of the value.
    const std::uint32_t tolerance =
        c.page.compression == COMPRESSION_JPEG || c.page.photometric == PHOTOMETRIC_YCBCR ? 2 : 0;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        for (std::uint32_t x = 0; x < picture.Width(); ++x) {
            for (unsigned s = 0; s < c.channels; ++s) {
                const std::uint32_t expected = c.expected(x, y, s);
                const std::uint32_t got = SampleAt(picture, x, y, s);
                ASSERT_LE(got > expected ? got - expected : expected - got, tolerance)
                    << "pixel " << x << "," << y << " sample " << s << ": " << got << ", expected " << expected;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffReadTest, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(TiffRead, BigEndianFilesAndTheCmykNote) {
    TiffPage page = Page(5, 3, 16, 1, PHOTOMETRIC_MINISBLACK);
    page.sample = [](std::uint32_t x, std::uint32_t y, unsigned) { return 0x1234u + x * 0x0101u + y; };
    codecs::Picture little;
    codecs::Picture big;
    ASSERT_TRUE(Decode(TiffBytes({page}), little).ok());
    ASSERT_TRUE(Decode(TiffBytes({page}, true), big).ok());
    EXPECT_EQ(Samples(big), Samples(little));
    EXPECT_EQ(SampleAt(big, 2, 1, 0), 0x1234u + 0x0202u + 1u);

    TiffPage cmyk = Page(2, 2, 8, 4, PHOTOMETRIC_SEPARATED);
    codecs::Picture converted;
    ASSERT_TRUE(Decode(TiffBytes({cmyk}), converted).ok());
    ASSERT_EQ(converted.info.notes.size(), 1u);
    EXPECT_NE(converted.info.notes[0].find("converted from CMYK"), std::string::npos) << converted.info.notes[0];
}

// The eight orientations of a 3 x 2 picture stored as 1 2 3 / 4 5 6, and
// the upright picture each gives, as the TIFF tag defines them: where the
// stored row 0 and column 0 lie in it.
TEST(TiffRead, OrientationTurnsThePictureUpright) {
    struct Case {
        std::uint16_t orientation;
        std::uint32_t width;
        std::vector<std::uint32_t> upright;
    };
    const Case cases[] = {
        {1, 3, {1, 2, 3, 4, 5, 6}}, {2, 3, {3, 2, 1, 6, 5, 4}}, {3, 3, {6, 5, 4, 3, 2, 1}}, {4, 3, {4, 5, 6, 1, 2, 3}},
        {5, 2, {1, 4, 2, 5, 3, 6}}, {6, 2, {4, 1, 5, 2, 6, 3}}, {7, 2, {6, 3, 5, 2, 4, 1}}, {8, 2, {3, 6, 2, 5, 1, 4}},
    };
    for (const Case& c : cases) {
        TiffPage page = Page(3, 2, 8, 1, PHOTOMETRIC_MINISBLACK);
        page.orientation = c.orientation;
        page.sample = [](std::uint32_t x, std::uint32_t y, unsigned) { return 1 + x + 3 * y; };
        codecs::Picture picture;
        ASSERT_TRUE(Decode(TiffBytes({page}), picture).ok()) << c.orientation;
        EXPECT_EQ(picture.Width(), c.width) << c.orientation;
        EXPECT_EQ(Samples(picture), c.upright) << "orientation " << c.orientation;
    }
}

TEST(TiffRead, PagesAreChosenCountedAndRefusedPastTheLast) {
    std::vector<TiffPage> pages;
    for (std::uint32_t i = 0; i < 3; ++i) {
        TiffPage page = Page(2 + i, 2, 8, 1, PHOTOMETRIC_MINISBLACK);
        page.sample = [i](std::uint32_t, std::uint32_t, unsigned) { return 10 * (i + 1); };
        pages.push_back(page);
    }
    const std::vector<std::uint8_t> bytes = TiffBytes(pages);
    codecs::Picture picture;
    ASSERT_TRUE(Decode(bytes, picture).ok());
    EXPECT_EQ(SampleAt(picture, 0, 0, 0), 10u);
    EXPECT_EQ(picture.info.notes, (std::vector<std::string>{"page 1 of 3 read; --page N for another"}));
    codecs::DecodeOptions options;
    options.page = 3;
    ASSERT_TRUE(Decode(bytes, picture, options).ok());
    EXPECT_EQ(picture.Width(), 4u);
    EXPECT_EQ(SampleAt(picture, 0, 0, 0), 30u);
    EXPECT_TRUE(picture.info.notes.empty());
    options.page = 4;
    const codecs::DecodeResult beyond = Decode(bytes, picture, options);
    EXPECT_EQ(beyond.status, DecodeStatus::NoSuchPage);
    EXPECT_EQ(beyond.detail, "asked for page 4, the file has 3 pages");
    EXPECT_TRUE(picture.Empty());
}

TEST(TiffRead, RefusesLayoutsItDoesNotHoldAndSaysWhich) {
    struct Case {
        TiffPage page;
        const char* detail;
    };
    std::vector<Case> cases;
    const auto with = [](TiffPage page, const std::function<void(TiffPage&)>& change) {
        change(page);
        return page;
    };
    cases.push_back(
        {with(Page(2, 2, 32, 1, PHOTOMETRIC_MINISBLACK), [](TiffPage& p) { p.sampleFormat = SAMPLEFORMAT_IEEEFP; }),
         "floating-point TIFF samples"});
    cases.push_back(
        {with(Page(2, 2, 16, 1, PHOTOMETRIC_MINISBLACK), [](TiffPage& p) { p.sampleFormat = SAMPLEFORMAT_INT; }),
         "signed integer TIFF samples"});
    cases.push_back({Page(2, 2, 32, 1, PHOTOMETRIC_MINISBLACK), "32-bit TIFF samples"});
    cases.push_back(
        {with(Page(2, 2, 16, 1, PHOTOMETRIC_PALETTE), [](TiffPage& p) { p.colourMap.assign(3 * 65536, 0); }),
         "16-bit palette TIFF"});
    cases.push_back(
        {with(Page(2, 2, 4, 2, PHOTOMETRIC_MINISBLACK), [](TiffPage& p) { p.extraSamples = {EXTRASAMPLE_UNASSALPHA}; }),
         "4-bit grey TIFF with extra samples"});
    cases.push_back({with(Page(2, 2, 8, 4, PHOTOMETRIC_SEPARATED), [](TiffPage& p) { p.inkSet = INKSET_MULTIINK; }),
                     "multi-ink separated TIFF"});
    cases.push_back({Page(2, 2, 16, 3, PHOTOMETRIC_CIELAB), "16-bit CIE L*a*b* TIFF"});
    cases.push_back({Page(2, 2, 8, 1, PHOTOMETRIC_MASK), "transparency mask TIFF"});
    cases.push_back({with(Page(2, 2, 8, 17, PHOTOMETRIC_MINISBLACK),
                          [](TiffPage& p) { p.extraSamples.assign(16, EXTRASAMPLE_UNSPECIFIED); }),
                     "TIFF of 17 samples a pixel (at most 16 are read)"});
    for (const Case& c : cases) {
        codecs::Picture picture;
        const codecs::DecodeResult result = Decode(TiffBytes({c.page}), picture);
        EXPECT_EQ(result.status, DecodeStatus::UnsupportedLayout) << c.detail << ": " << result.detail;
        EXPECT_EQ(result.detail, c.detail);
        EXPECT_TRUE(picture.Empty());
    }
}

TEST(TiffRead, DamagedFilesAreRefusedWithLibtiffsWords) {
    TiffPage page = Page(40, 30, 8, 3, PHOTOMETRIC_RGB);
    page.rowsPerStrip = 10;
    page.compression = COMPRESSION_LZW;
    const std::vector<std::uint8_t> good = TiffBytes({page});
    codecs::Picture picture;
    ASSERT_TRUE(Decode(good, picture).ok());

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    cases.push_back({"cut in half", cut});
    std::vector<std::uint8_t> scrambled = good;
    for (std::size_t i = 8; i < 200; ++i) scrambled[i] ^= 0x5A;  // the first strip's codes
    cases.push_back({"scrambled strip", scrambled});
    TiffPage plain = Page(40, 30, 8, 1, PHOTOMETRIC_MINISBLACK);
    plain.rowsPerStrip = 30;
    std::vector<std::uint8_t> pastTheEnd = TiffBytes({plain});
    ASSERT_TRUE(SetTiffTagValue(pastTheEnd, TIFFTAG_STRIPOFFSETS, static_cast<std::uint32_t>(pastTheEnd.size() - 100)));
    cases.push_back({"strip running past the end", pastTheEnd});
    // A warning is damage too: libtiff would make up the strip's length.
    std::vector<std::uint8_t> shortStrip = TiffBytes({plain});
    ASSERT_TRUE(SetTiffTagValue(shortStrip, TIFFTAG_STRIPBYTECOUNTS, 100));  // 1200 bytes of rows
    cases.push_back({"strip shorter than its rows", shortStrip});
    std::vector<std::uint8_t> noPhotometric = TiffBytes({plain});
    ASSERT_TRUE(RenumberTiffTag(noPhotometric, TIFFTAG_PHOTOMETRIC, TIFFTAG_THRESHHOLDING));
    cases.push_back({"photometric missing", noPhotometric});
    TiffPage tiled = Page(16, 16, 8, 1, PHOTOMETRIC_MINISBLACK);
    tiled.tileWidth = 16;
    tiled.tileHeight = 16;
    std::vector<std::uint8_t> hugeTiles = TiffBytes({tiled});
    ASSERT_TRUE(SetTiffTagValue(hugeTiles, TIFFTAG_TILEWIDTH, 1u << 16));
    cases.push_back({"tiles far larger than the picture", hugeTiles});

    for (const Case& c : cases) {
        const codecs::DecodeResult result = Decode(c.bytes, picture);
        EXPECT_EQ(result.status, DecodeStatus::Damaged) << c.what << ": " << result.detail;
        EXPECT_FALSE(result.detail.empty()) << c.what;
        EXPECT_TRUE(picture.Empty()) << c.what;
    }
    const std::vector<std::uint8_t> text = {'I', 'I', 'n', 'o', 't', ' ', 'a', ' ', 'T', 'I', 'F', 'F'};
    EXPECT_EQ(Decode(text, picture).status, DecodeStatus::NotAnImage);
    EXPECT_EQ(Decode(std::vector<std::uint8_t>(good.begin(), good.begin() + 6), picture).status, DecodeStatus::Damaged);
}

// A strip whose stored bytes could never decode to its rows is refused
// before a pixel is read, as far as its compression bounds what a byte
// gives.
TEST(TiffRead, StripsStoringTooFewBytesForTheirRowsAreRefusedFirst) {
    struct Case {
        std::uint16_t compression;
        std::uint32_t stored;
        const char* detail;
    };
    const Case cases[] = {
        {COMPRESSION_ADOBE_DEFLATE, 50, "strip 0 stores 50 bytes, too few for the 60000 of its pixels"},
        {COMPRESSION_PACKBITS, 900, "strip 0 stores 900 bytes, too few for the 60000 of its pixels"},
        {COMPRESSION_LZW, 14, "strip 0 stores 14 bytes, too few for the 60000 of its pixels"},
    };
    for (const Case& c : cases) {
        TiffPage page = Page(300, 200, 8, 1, PHOTOMETRIC_MINISBLACK);
        page.rowsPerStrip = 200;
        page.compression = c.compression;
        page.sample = [](std::uint32_t, std::uint32_t, unsigned) { return 77u; };
        std::vector<std::uint8_t> bytes = TiffBytes({page});
        codecs::Picture picture;
        ASSERT_TRUE(Decode(bytes, picture).ok());
        ASSERT_TRUE(SetTiffTagValue(bytes, TIFFTAG_STRIPBYTECOUNTS, c.stored));
        const codecs::DecodeResult result = Decode(bytes, picture);
        EXPECT_EQ(result.status, DecodeStatus::Damaged);
        EXPECT_EQ(result.detail, c.detail);
    }
}

// A Deflate strip that holds more data than its rows need decodes to its
// own first bytes.  libtiff's whole-strip road through libdeflate returned
// such a strip as read while writing none of it, and the bytes an earlier
// picture left in that memory came out as its pixels.
TEST(TiffRead, AStripHoldingMoreThanItsRowsGivesItsOwnBytes) {
    const std::vector<std::uint8_t> bytes = OverlongDeflateStripTiff(32, 0x10);
    for (int round = 0; round < 3; ++round) {
        // Memory that held another picture's samples, given back first.
        {
            codecs::Picture secret;
            FillSamples(secret, 32, 32, 3, 8, [](std::uint32_t, std::uint32_t, unsigned c) { return 200u + c; });
            codecs::Picture decoded;
            ASSERT_TRUE(Decode(Encode(secret), decoded).ok());
        }
        codecs::Picture picture;
        const codecs::DecodeResult result = Decode(bytes, picture);
        ASSERT_TRUE(result.ok()) << result.detail;
        ASSERT_EQ(picture.ByteCount(), 32u * 32u * 3u);
        for (std::size_t i = 0; i < picture.ByteCount(); ++i) ASSERT_EQ(picture.Data()[i], 0x10) << i;
    }
}

TEST(TiffRead, TagsLibtiffDoesNotKnowAreANoteAndNothingIsPrinted) {
    TiffPage page = Page(3, 3, 8, 1, PHOTOMETRIC_MINISBLACK);
    page.software = true;
    std::vector<std::uint8_t> bytes = TiffBytes({page});
    ASSERT_TRUE(RenumberTiffTag(bytes, TIFFTAG_SOFTWARE, 40000));
    std::vector<std::uint8_t> damaged = TiffBytes({page});
    ASSERT_TRUE(SetTiffTagValue(damaged, TIFFTAG_STRIPBYTECOUNTS, 2));  // a warning, and a strip too short
    codecs::Picture picture;
    codecs::Picture refused;
    ::testing::internal::CaptureStderr();
    const codecs::DecodeResult result = Decode(bytes, picture);
    const codecs::DecodeStatus damagedStatus = Decode(damaged, refused).status;
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result.ok()) << result.detail;
    EXPECT_EQ(picture.info.notes, (std::vector<std::string>{"tags the tool does not know were left out: 40000"}));
    EXPECT_EQ(damagedStatus, DecodeStatus::Damaged);
    EXPECT_EQ(printed, "");
}

TEST(TiffRead, HonoursThePixelLimitAndReducesOnRequest) {
    TiffPage page = Page(8, 8, 16, 1, PHOTOMETRIC_MINISBLACK);
    page.sample = [](std::uint32_t, std::uint32_t, unsigned) { return 0x12FFu; };
    const std::vector<std::uint8_t> bytes = TiffBytes({page});
    codecs::Picture picture;
    codecs::DecodeOptions options;
    options.pixelLimit = 63;
    const codecs::DecodeResult refused = Decode(bytes, picture, options);
    EXPECT_EQ(refused.status, DecodeStatus::OverPixelLimit);
    EXPECT_NE(refused.detail.find("8 x 8 pixels"), std::string::npos) << refused.detail;
    options.pixelLimit = 64;
    options.reduceSixteenBit = true;
    ASSERT_TRUE(Decode(bytes, picture, options).ok());
    ASSERT_EQ(picture.BitsPerSample(), 8u);
    EXPECT_EQ(SampleAt(picture, 3, 3, 0), 0x13u);
}

// Each file's messages are its own: damaged and sound files decoded on
// several threads at once never take each other's.
TEST(TiffRead, MessagesStayWithTheirFileAcrossThreads) {
    TiffPage page = Page(32, 32, 8, 3, PHOTOMETRIC_RGB);
    page.compression = COMPRESSION_ADOBE_DEFLATE;
    const std::vector<std::uint8_t> good = TiffBytes({page});
    std::vector<std::uint8_t> damaged = good;
    for (std::size_t i = 8; i < 60; ++i) damaged[i] ^= 0xA5;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            codecs::Picture picture;
            for (int i = 0; i < 40; ++i) {
                const bool sound = (t + i) % 2 == 0;
                const codecs::DecodeResult result = Decode(sound ? good : damaged, picture);
                if (result.ok() != sound || (sound && !picture.info.notes.empty())) ++wrong;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Pages large enough to be read on several threads: each thread its own
// handle and its own share of the strips or tiles.
codecs::DecodeOptions OnThreads(unsigned threads) {
    codecs::DecodeOptions options;
    options.threads = threads;
    return options;
}

std::uint64_t StripOffset(const std::vector<std::uint8_t>& file, std::uint32_t strip) {
    const codecs::TiffBytesReader reader(file.data(), file.size());
    codecs::TiffSource source;
    source.file = &reader;
    codecs::TiffMessages messages;
    const codecs::TiffHandle tiff = codecs::OpenTiffForReading(source, messages);
    return tiff ? TIFFGetStrileOffset(tiff.get(), strip) : 0;
}

TEST(TiffRead, SeveralThreadsReadWhatOneReads) {
    const auto ramp = [](std::uint32_t x, std::uint32_t y, unsigned s) { return (x * 3001 + y * 7919 + s * 20011); };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
    };
    std::vector<Case> cases;
    for (const TiffCompression compression : {TiffCompression::None, TiffCompression::Lzw, TiffCompression::Deflate}) {
        codecs::Picture picture;
        FillSamples(picture, 1500, 900, 3, 16,
                    [&](std::uint32_t x, std::uint32_t y, unsigned s) { return ramp(x, y, s) & 0xFFFF; });
        cases.push_back({"rgb16 strips", Encode(picture, compression)});
    }
    {
        TiffPage page = Page(1700, 1700, 8, 3, PHOTOMETRIC_RGB);
        page.tileWidth = page.tileHeight = 256;
        page.compression = COMPRESSION_LZW;
        page.sample = [&](std::uint32_t x, std::uint32_t y, unsigned s) { return ramp(x, y, s) & 0xFF; };
        cases.push_back({"rgb8 tiles", TiffBytes({page})});
        page.tileWidth = page.tileHeight = 0;
        page.separate = true;
        page.compression = COMPRESSION_NONE;
        cases.push_back({"rgb8 planes", TiffBytes({page})});
    }
    for (const Case& c : cases) {
        codecs::Picture one, several;
        ASSERT_TRUE(Decode(c.file, one, OnThreads(1)).ok()) << c.name;
        // Memory that held other samples first: the threads write every one.
        FillSamples(several, one.Width(), one.Height(), one.Channels(), one.BitsPerSample(),
                    [](std::uint32_t, std::uint32_t, unsigned) { return 77u; });
        const codecs::DecodeResult result = Decode(c.file, several, OnThreads(4));
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.detail;
        ASSERT_EQ(several.ByteCount(), one.ByteCount()) << c.name;
        EXPECT_EQ(std::memcmp(several.Data(), one.Data(), one.ByteCount()), 0) << c.name;
    }
}

// However many threads read the strips, a damaged file names the first
// strip that fails, as one thread does.
TEST(TiffRead, SeveralThreadsNameTheFirstDamagedStrip) {
    codecs::Picture picture;
    FillSamples(picture, 1500, 900, 3, 16, [](std::uint32_t x, std::uint32_t y, unsigned s) {
        return (x * 3001 + y * 7919 + s * 20011) & 0xFFFF;
    });
    const std::vector<std::uint8_t> good = Encode(picture, TiffCompression::Deflate);
    const auto damage = [](std::vector<std::uint8_t>& file, std::uint32_t strip) {
        const std::uint64_t at = StripOffset(file, strip);
        ASSERT_GT(at, 0u);
        for (std::uint64_t i = at; i < at + 64; ++i) file[i] = 0xFF;
    };
    std::vector<std::uint8_t> late = good;
    damage(late, 700);
    std::vector<std::uint8_t> both = late;
    damage(both, 300);
    for (const auto& [file, strip] : {std::pair{&late, 700}, std::pair{&both, 300}}) {
        for (const unsigned threads : {1u, 4u}) {
            codecs::Picture decoded;
            const codecs::DecodeResult result = Decode(*file, decoded, OnThreads(threads));
            EXPECT_EQ(result.status, DecodeStatus::Damaged) << threads;
            EXPECT_NE(result.detail.find(std::to_string(strip)), std::string::npos)
                << threads << " threads: " << result.detail;
            EXPECT_TRUE(decoded.Empty());
        }
    }
}

// A file written as it is encoded: the bytes of the file in memory, and a
// write that fails fails the file.
class TiffWriteInto final : public codecs::TiffFileWriter {
  public:
    explicit TiffWriteInto(std::size_t failAfter) : failAfter_(failAfter) {}
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        if (offset + size > failAfter_) return false;
        if (offset + size > bytes.size()) bytes.resize(offset + size);
        std::memcpy(bytes.data() + offset, data, size);
        return true;
    }
    std::vector<std::uint8_t> bytes;

  private:
    std::size_t failAfter_;
};

// Large enough for its strips to be compressed on several threads, which
// give the bytes one gives.
TEST(TiffWrite, WrittenAsEncodedOnAnyThreadsGivesTheBytesInMemoryOrFails) {
    codecs::Picture rgb, grey;
    FillSamples(rgb, 1500, 900, 3, 16, [](std::uint32_t x, std::uint32_t y, unsigned s) {
        return (x * 3001 + y * 7919 + s * 20011) & 0xFFFF;
    });
    FillSamples(grey, 3000, 1000, 1, 8, [](std::uint32_t x, std::uint32_t y, unsigned) { return (x * y) & 0xFF; });
    for (const codecs::Picture* picture : {&rgb, &grey}) {
        for (const TiffCompression compression :
             {TiffCompression::None, TiffCompression::Lzw, TiffCompression::Deflate, TiffCompression::PackBits}) {
            const std::vector<std::uint8_t> inMemory = Encode(*picture, compression);
            for (const unsigned threads : {1u, 4u}) {
                SCOPED_TRACE(std::to_string(picture->Channels()) + " channels, " +
                             std::to_string(static_cast<int>(compression)) + ", " + std::to_string(threads));
                codecs::TiffSettings settings;
                settings.compression = compression;
                settings.threads = threads;
                TiffWriteInto whole(SIZE_MAX);
                std::string error;
                ASSERT_EQ(codecs::EncodeTiff(*picture, settings, whole, error), codecs::EncodeStatus::Ok) << error;
                EXPECT_TRUE(whole.bytes == inMemory);
                TiffWriteInto half(inMemory.size() / 2);
                EXPECT_EQ(codecs::EncodeTiff(*picture, settings, half, error), codecs::EncodeStatus::Failed);
                EXPECT_FALSE(error.empty());
            }
        }
    }
}

// What is written reads back sample for sample, in the layout planned,
// at every compression.
struct WriteCase {
    const char* name;
    PixelLayout layout;
    unsigned channels;
    unsigned bits;
    std::uint8_t sourceDepth;
    std::uint16_t photometric;
    std::uint16_t writtenBits;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

using WriteParam = std::tuple<WriteCase, TiffCompression>;
class TiffWriteTest : public ::testing::TestWithParam<WriteParam> {};

std::string WriteCaseName(const ::testing::TestParamInfo<WriteParam>& info) {
    static const char* const kNames[] = {"default", "none", "lzw", "deflate", "packbits"};
    return std::string(std::get<0>(info.param).name) + "_" + kNames[static_cast<int>(std::get<1>(info.param))];
}

TEST_P(TiffWriteTest, RoundTripKeepsLayoutDepthAndEverySample) {
    const WriteCase& c = std::get<0>(GetParam());
    const TiffCompression compression = std::get<1>(GetParam());
    const bool palette = c.layout == PixelLayout::Palette;
    codecs::Picture picture;
    FillSamples(picture, 19, 7, c.channels, c.bits, [&](std::uint32_t x, std::uint32_t y, unsigned s) -> std::uint32_t {
        if (c.sourceDepth == 1) return (x * y + x) % 3 == 0 ? 255 : 0;
        if (palette) return ((x + y) % 5) * 50 + s;
        return c.bits == 16 ? (x * 3001 + y * 7919 + s * 20011) & 0xFFFF : (x * 13 + y * 29 + s * 71) & 0xFF;
    });
    picture.info.layout = c.layout;
    picture.info.bitDepth = c.sourceDepth;
    const std::vector<std::uint8_t> bytes = Encode(picture, compression);
    codecs::Picture back;
    const codecs::DecodeResult result = Decode(bytes, back);
    ASSERT_TRUE(result.ok()) << result.detail;
    EXPECT_EQ(back.info.layout, c.layout);
    EXPECT_EQ(back.info.bitDepth, c.writtenBits);
    EXPECT_EQ(back.info.tiffCompression, compression == TiffCompression::None       ? COMPRESSION_NONE
                                         : compression == TiffCompression::Lzw      ? COMPRESSION_LZW
                                         : compression == TiffCompression::PackBits ? COMPRESSION_PACKBITS
                                                                                    : COMPRESSION_ADOBE_DEFLATE);
    ASSERT_EQ(back.Channels(), c.channels);
    ASSERT_EQ(back.BitsPerSample(), c.bits);
    EXPECT_EQ(Samples(back), Samples(picture));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TiffWriteTest,
    ::testing::Combine(
        ::testing::Values(WriteCase{"grey1", PixelLayout::Grey, 1, 8, 1, PHOTOMETRIC_MINISBLACK, 1},
                          WriteCase{"grey8", PixelLayout::Grey, 1, 8, 8, PHOTOMETRIC_MINISBLACK, 8},
                          WriteCase{"grey16", PixelLayout::Grey, 1, 16, 16, PHOTOMETRIC_MINISBLACK, 16},
                          WriteCase{"greyalpha8", PixelLayout::GreyAlpha, 2, 8, 8, PHOTOMETRIC_MINISBLACK, 8},
                          WriteCase{"greyalpha16", PixelLayout::GreyAlpha, 2, 16, 16, PHOTOMETRIC_MINISBLACK, 16},
                          WriteCase{"palette4", PixelLayout::Palette, 3, 8, 4, PHOTOMETRIC_PALETTE, 4},
                          WriteCase{"palette8", PixelLayout::Palette, 3, 8, 8, PHOTOMETRIC_PALETTE, 8},
                          WriteCase{"rgb8", PixelLayout::Rgb, 3, 8, 8, PHOTOMETRIC_RGB, 8},
                          WriteCase{"rgb16", PixelLayout::Rgb, 3, 16, 16, PHOTOMETRIC_RGB, 16},
                          WriteCase{"rgba8", PixelLayout::Rgba, 4, 8, 8, PHOTOMETRIC_RGB, 8},
                          WriteCase{"rgba16", PixelLayout::Rgba, 4, 16, 16, PHOTOMETRIC_RGB, 16}),
        ::testing::Values(TiffCompression::None, TiffCompression::Lzw, TiffCompression::Deflate,
                          TiffCompression::PackBits)),
    WriteCaseName);

TEST(TiffWrite, KeepsTheSourceCompressionProfileAndResolution) {
    TiffPage page = Page(6, 4, 8, 3, PHOTOMETRIC_RGB);
    page.compression = COMPRESSION_PACKBITS;
    page.iccProfile = IccProfile("RGB ");
    page.xResolution = 300;
    page.yResolution = 118.11f;
    page.resolutionUnit = RESUNIT_CENTIMETER;
    codecs::Picture picture;
    ASSERT_TRUE(Decode(TiffBytes({page}), picture).ok());
    EXPECT_EQ(picture.info.tiffCompression, COMPRESSION_PACKBITS);
    EXPECT_EQ(picture.info.iccProfile, page.iccProfile);
    EXPECT_EQ(picture.info.resolution.x, 30000u);  // 300 per centimetre
    EXPECT_EQ(picture.info.resolution.y, 11811u);

    codecs::Picture back;
    ASSERT_TRUE(Decode(Encode(picture), back).ok());
    EXPECT_EQ(back.info.tiffCompression, COMPRESSION_PACKBITS);
    EXPECT_EQ(back.info.iccProfile, page.iccProfile);
    EXPECT_EQ(back.info.resolution.x, 30000u);
    EXPECT_EQ(back.info.resolution.y, 11811u);

    // A picture from elsewhere is written with Deflate; JPEG-in-TIFF too.
    picture.info.sourceFormat = codecs::FileFormat::Png;
    ASSERT_TRUE(Decode(Encode(picture), back).ok());
    EXPECT_EQ(back.info.tiffCompression, COMPRESSION_ADOBE_DEFLATE);
    picture.info.sourceFormat = codecs::FileFormat::Tiff;
    picture.info.tiffCompression = COMPRESSION_JPEG;
    ASSERT_TRUE(Decode(Encode(picture), back).ok());
    EXPECT_EQ(back.info.tiffCompression, COMPRESSION_ADOBE_DEFLATE);

    // A grey profile is not written beside colour samples.
    picture.info.iccProfile = IccProfile("GRAY");
    ASSERT_TRUE(Decode(Encode(picture), back).ok());
    EXPECT_TRUE(back.info.iccProfile.empty());
}

TEST(TiffWrite, RefusesAnEmptyPicture) {
    codecs::Picture empty;
    std::vector<std::uint8_t> bytes = {1};
    std::string error;
    EXPECT_EQ(codecs::EncodeTiff(empty, {}, bytes, error), codecs::EncodeStatus::NoImage);
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace zuzuviz::testing
