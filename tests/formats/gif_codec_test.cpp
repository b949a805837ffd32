// GIF decoding and encoding: palettes and transparency exact, animations
// composed frame by frame as their disposal says, damaged files refused or
// read as far as they go, and only pictures GIF can hold written.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

#include "codecs/gif_codec.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/cli/tiff_fixtures.h"
#include "tests/formats/format_fixtures.h"
#include "tests/formats/page_fixtures.h"

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;
using codecs::PaletteEntry;

codecs::DecodeResult Decode(const std::vector<std::uint8_t>& bytes, codecs::Picture& picture,
                            codecs::DecodeOptions options = {}) {
    return codecs::DecodeGif(bytes.data(), bytes.size(), options, picture);
}

// Each pixel as (r, g, b, a), a 255 when the picture has no alpha.
PaletteEntry PixelAt(const codecs::Picture& picture, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = picture.Row(y) + std::size_t{x} * picture.Channels();
    return PaletteEntry{p[0], p[1], p[2], picture.HasAlpha() ? p[3] : std::uint8_t{255}};
}

constexpr PaletteEntry kRed{255, 0, 0, 255};
constexpr PaletteEntry kGreen{0, 255, 0, 255};
constexpr PaletteEntry kBlue{0, 0, 255, 255};
constexpr PaletteEntry kWhite{255, 255, 255, 255};

// GifFrame 1 fills the 4 x 3 screen white with a red pixel at (1, 1); frame 2
// paints (1, 1) and (2, 1) green, frame 3 paints (0, 0) blue.
std::vector<std::uint8_t> Animation(int secondDisposal) {
    GifFrame first;
    first.indices = {3, 3, 3, 3, 3, 0, 3, 3, 3, 3, 3, 3};
    GifFrame second;
    second.left = 1, second.top = 1, second.width = 2, second.height = 1;
    second.disposal = secondDisposal;
    second.indices = {1, 1};
    GifFrame third;
    third.width = 1, third.height = 1;
    third.indices = {2};
    return GifBytes(4, 3, {first, second, third});
}

TEST(GifCodec, StillPaletteAndTransparencyAreExact) {
    GifFrame frame;
    frame.transparent = 2;
    frame.indices = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 2, 2};
    codecs::Picture picture;
    ASSERT_TRUE(Decode(GifBytes(4, 3, {frame}), picture).ok());
    ASSERT_EQ(picture.Channels(), 4u);
    EXPECT_EQ(picture.info.sourceFormat, codecs::FileFormat::Gif);
    EXPECT_EQ(picture.info.layout, codecs::PixelLayout::Palette);
    ASSERT_EQ(picture.info.palette.size(), 4u);
    EXPECT_EQ(picture.info.palette[2], (PaletteEntry{0, 0, 255, 0}));
    EXPECT_EQ(PixelAt(picture, 0, 0), kRed);
    EXPECT_EQ(PixelAt(picture, 1, 0), kGreen);
    // Transparent pixels keep the transparent entry's colour, so the palette
    // is still the file's.
    EXPECT_EQ(PixelAt(picture, 2, 0), (PaletteEntry{0, 0, 255, 0}));
    EXPECT_EQ(PixelAt(picture, 3, 0), kWhite);
    EXPECT_TRUE(picture.info.notes.empty());

    frame.transparent = NO_TRANSPARENT_COLOR;
    ASSERT_TRUE(Decode(GifBytes(4, 3, {frame}), picture).ok());
    EXPECT_EQ(picture.Channels(), 3u) << "an opaque GIF is RGB";
    EXPECT_EQ(PixelAt(picture, 2, 0), kBlue);
}

TEST(GifCodec, InterlacedAndLocalTablesGiveTheSamePicture) {
    GifFrame plain;
    plain.width = 3, plain.height = 11;
    for (int i = 0; i < 33; ++i) plain.indices.push_back(static_cast<std::uint8_t>(i * 7 % 4));
    GifFrame interlaced = plain;
    interlaced.interlace = true;
    GifFrame local = plain;
    local.localColours = {{255, 255, 255}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};  // the global table reversed
    for (std::uint8_t& index : local.indices) index = static_cast<std::uint8_t>(3 - index);
    codecs::Picture a, b, c;
    ASSERT_TRUE(Decode(GifBytes(3, 11, {plain}), a).ok());
    ASSERT_TRUE(Decode(GifBytes(3, 11, {interlaced}), b).ok());
    ASSERT_TRUE(Decode(GifBytes(3, 11, {local}), c).ok());
    EXPECT_TRUE(SameSamples(a, b));
    EXPECT_TRUE(SameSamples(a, c));
    EXPECT_EQ(c.info.palette[0], kWhite);
}

TEST(GifCodec, AnimationFramesAreComposedWithTheirDisposal) {
    codecs::Picture picture;
    ASSERT_TRUE(Decode(Animation(DISPOSE_DO_NOT), picture).ok());
    EXPECT_EQ(PixelAt(picture, 1, 1), kRed);
    ASSERT_EQ(picture.info.notes.size(), 1u);
    EXPECT_EQ(picture.info.notes[0], "frame 1 of 3 read; --page N for another");

    codecs::DecodeOptions second;
    second.page = 2;
    ASSERT_TRUE(Decode(Animation(DISPOSE_DO_NOT), picture, second).ok());
    EXPECT_EQ(PixelAt(picture, 1, 1), kGreen);
    EXPECT_EQ(PixelAt(picture, 0, 0), kWhite);
    EXPECT_EQ(picture.info.notes.back(), "frame 2 of 3 read");

    // GifFrame 3 over what frame 2's disposal left at (1, 1) and (2, 1).
    const struct {
        int disposal;
        PaletteEntry at11, at21;
    } cases[] = {
        {DISPOSAL_UNSPECIFIED, kGreen, kGreen},
        {DISPOSE_DO_NOT, kGreen, kGreen},
        {DISPOSE_BACKGROUND, PaletteEntry{0, 0, 0, 0}, PaletteEntry{0, 0, 0, 0}},
        {DISPOSE_PREVIOUS, kRed, kWhite},
    };
    codecs::DecodeOptions third;
    third.page = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disposal);
        ASSERT_TRUE(Decode(Animation(c.disposal), picture, third).ok());
        EXPECT_EQ(PixelAt(picture, 0, 0), kBlue);
        EXPECT_EQ(PixelAt(picture, 1, 1), c.at11);
        EXPECT_EQ(PixelAt(picture, 2, 1), c.at21);
        EXPECT_EQ(picture.Channels(), c.disposal == DISPOSE_BACKGROUND ? 4u : 3u);
    }

    codecs::DecodeOptions fourth;
    fourth.page = 4;
    EXPECT_EQ(Decode(Animation(DISPOSE_DO_NOT), picture, fourth).status, DecodeStatus::NoSuchPage);
    EXPECT_TRUE(picture.Empty());
}

TEST(GifCodec, FramesPastTheScreenAreCutAndUncoveredPixelsTransparent) {
    GifFrame frame;
    frame.left = 2, frame.top = 1, frame.width = 3, frame.height = 3;
    frame.indices = std::vector<std::uint8_t>(9, 1);
    GifFrame second = frame;
    second.left = 3, second.top = 2;
    codecs::DecodeOptions options;
    options.page = 2;
    codecs::Picture picture;
    // The screen grows to hold the first frame (5 x 4), not the second.
    ASSERT_TRUE(Decode(GifBytes(4, 3, {frame, second}), picture, options).ok());
    EXPECT_EQ(picture.Width(), 5u);
    EXPECT_EQ(picture.Height(), 4u);
    ASSERT_EQ(picture.Channels(), 4u);
    EXPECT_EQ(PixelAt(picture, 0, 0).alpha, 0);
    EXPECT_EQ(PixelAt(picture, 4, 3), kGreen);
}

TEST(GifCodec, DamageIsRefusedUnlessAcceptedAndAMissingTrailerIsANote) {
    GifFrame frame;
    // Noise, so that the LZW data runs to several blocks.
    frame.width = 100, frame.height = 60;
    std::uint32_t noise = 1;
    for (int i = 0; i < 6000; ++i) {
        noise = noise * 1103515245u + 12345u;
        frame.indices.push_back(i == 0 ? 0 : static_cast<std::uint8_t>(noise >> 29 & 3));
    }
    const std::vector<std::uint8_t> whole = GifBytes(100, 60, {frame});
    codecs::Picture picture;

    const std::vector<std::uint8_t> noTrailer = GifBytes(100, 60, {frame}, false);
    ASSERT_TRUE(Decode(noTrailer, picture).ok());
    EXPECT_TRUE(picture.info.damage.empty());
    EXPECT_EQ(picture.info.notes, std::vector<std::string>{"the file ends without its trailer"});

    // A record of no known type after the frame: the frame stands, the
    // file is damaged.
    std::vector<std::uint8_t> stray = whole;
    stray.insert(stray.end() - 1, 0xFF);
    EXPECT_EQ(Decode(stray, picture).status, DecodeStatus::Damaged);
    codecs::DecodeOptions accept;
    accept.acceptDamaged = true;
    ASSERT_TRUE(Decode(stray, picture, accept).ok());
    EXPECT_EQ(picture.info.damage.size(), 1u);
    EXPECT_EQ(PixelAt(picture, 99, 59).alpha, 255);

    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 2 / 3));
    const codecs::DecodeResult refused = Decode(cut, picture);
    EXPECT_EQ(refused.status, DecodeStatus::Damaged);
    EXPECT_TRUE(picture.Empty());
    ASSERT_TRUE(Decode(cut, picture, accept).ok());
    ASSERT_EQ(picture.info.damage.size(), 1u);
    EXPECT_EQ(PixelAt(picture, 0, 0), kRed) << "the rows before the cut are kept";
    EXPECT_EQ(PixelAt(picture, 99, 59).alpha, 0) << "the rows after it are transparent";

    // Codes of 3 bits for a table that the file then says has 4 entries:
    // indices 4 to 7 pass it.
    GifFrame outside;
    outside.indices = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    std::vector<GifColorType> eight = kGifColours;
    eight.resize(8, GifColorType{9, 9, 9});
    ASSERT_TRUE(Decode(GifBytes(4, 3, {outside}, true, eight), picture).ok());
    outside.indices[5] = 6;
    std::vector<std::uint8_t> bytes = GifBytes(4, 3, {outside}, true, eight);
    bytes[10] = static_cast<std::uint8_t>((bytes[10] & ~7) | 1);
    bytes.erase(bytes.begin() + 13 + 12, bytes.begin() + 13 + 24);
    EXPECT_EQ(Decode(bytes, picture).status, DecodeStatus::Damaged);
    ASSERT_TRUE(Decode(bytes, picture, accept).ok());
    EXPECT_EQ(PixelAt(picture, 1, 1), (PaletteEntry{0, 0, 0, 255}));
}

TEST(GifCodec, SizesAreCheckedBeforeAnythingIsAllocated) {
    GifFrame frame;
    frame.width = 1, frame.height = 1;
    frame.indices = {0};
    std::vector<std::uint8_t> bytes = GifBytes(1, 1, {frame});
    bytes[6] = bytes[7] = bytes[8] = bytes[9] = 0xFF;  // a 65535 x 65535 screen
    codecs::Picture picture;
    EXPECT_EQ(Decode(bytes, picture).status, DecodeStatus::OverPixelLimit);
    codecs::DecodeOptions small;
    small.pixelLimit = 11;
    EXPECT_EQ(Decode(GifBytes(4, 3, {GifFrame{0, 0, 4, 3, 0, -1, false, std::vector<std::uint8_t>(12, 0), {}}}),
                     picture, small)
                  .status,
              DecodeStatus::OverPixelLimit);
    const std::vector<std::uint8_t> signatureOnly = {'G', 'I', 'F', '8', '9', 'a'};
    EXPECT_EQ(Decode(signatureOnly, picture).status, DecodeStatus::Damaged);
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    EXPECT_EQ(Decode(png, picture).status, DecodeStatus::NotAnImage);
}

std::vector<std::uint8_t> Encode(const codecs::Picture& picture, codecs::EncodeStatus expected,
                                 std::string* error = nullptr) {
    std::vector<std::uint8_t> bytes;
    std::string words;
    EXPECT_EQ(codecs::EncodeGif(picture, bytes, words), expected) << words;
    if (error != nullptr) *error = words;
    if (expected == codecs::EncodeStatus::Ok) KeepAsFuzzSeed(bytes, "gif_fuzz");
    return bytes;
}

TEST(GifCodec, PalettePicturesAndGreyAreWrittenExactly) {
    GifFrame frame;
    frame.transparent = 3;
    frame.indices = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 3, 3};
    codecs::Picture source;
    ASSERT_TRUE(Decode(GifBytes(4, 3, {frame}), source).ok());
    codecs::Picture back;
    ASSERT_TRUE(Decode(Encode(source, codecs::EncodeStatus::Ok), back).ok());
    EXPECT_TRUE(SameSamples(source, back));
    EXPECT_EQ(back.info.palette, source.info.palette);

    codecs::Picture grey;
    FillSamples(grey, 17, 5, 2, 16, [](std::uint32_t x, std::uint32_t y, unsigned c) -> std::uint32_t {
        return c == 1 ? (x == 3 ? 0 : 65535) : (x * 3000 + y * 257) % 65536;
    });
    ASSERT_TRUE(Decode(Encode(grey, codecs::EncodeStatus::Ok), back).ok());
    ASSERT_EQ(back.Channels(), 4u);
    for (std::uint32_t x = 0; x < 17; ++x) {
        const std::uint32_t level = (SampleAt(grey, x, 2, 0) + 128) / 257;
        EXPECT_EQ(PixelAt(back, x, 2).alpha, x == 3 ? 0 : 255);
        if (x != 3) {
            EXPECT_EQ(PixelAt(back, x, 2).red, level);
        }
    }
}

TEST(GifCodec, PicturesGifCannotHoldAreRefusedWithTheReason) {
    codecs::Picture photo;
    FillSamples(photo, 30, 30, 3, 8,
                [](std::uint32_t x, std::uint32_t y, unsigned c) { return (x * 9 + c * 77 + y * 31 * (c + 1)) & 255; });
    std::string error;
    Encode(photo, codecs::EncodeStatus::Failed, &error);
    EXPECT_NE(error.find("full colour"), std::string::npos) << error;

    photo.info.layout = codecs::PixelLayout::Palette;  // a palette picture that now has 900 colours
    Encode(photo, codecs::EncodeStatus::Failed, &error);
    EXPECT_NE(error.find("more"), std::string::npos) << error;

    codecs::Picture soft;
    FillSamples(soft, 4, 4, 4, 8, [](std::uint32_t x, std::uint32_t, unsigned c) { return c == 3 ? x * 60 : 9u; });
    soft.info.layout = codecs::PixelLayout::Palette;
    Encode(soft, codecs::EncodeStatus::Failed, &error);
    EXPECT_NE(error.find("transparent"), std::string::npos) << error;
}

}  // namespace
}  // namespace zuzuviz::testing
