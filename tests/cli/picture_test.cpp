// The tool's raster: its storage, and the geometry, resampling and
// thumbnails on it at 8 and 16 bits for every channel count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>

#include "codecs/picture.h"
#include "codecs/picture_compose.h"
#include "codecs/picture_geometry.h"
#include "codecs/picture_resample.h"
#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;
using codecs::Picture;
using codecs::PictureRegion;

// A sample that differs from its neighbours in every byte.
std::uint32_t Pattern(std::uint32_t x, std::uint32_t y, unsigned c, unsigned bits) {
    const std::uint32_t value = x * 37 + y * 91 + c * 53 + 11;
    return bits == 16 ? (value * 2654435761u >> 16) & 0xFFFF : value & 0xFF;
}

Picture Patterned(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bits) {
    Picture picture;
    FillSamples(picture, width, height, channels, bits,
                [&](std::uint32_t x, std::uint32_t y, unsigned c) { return Pattern(x, y, c, bits); });
    return picture;
}

TEST(PictureStorage, AllocateKeepsALargeEnoughBufferAndRefusesSizesThatWrap) {
    Picture picture;
    ASSERT_TRUE(picture.Allocate(100, 80, 4, 16).ok());
    const std::uint8_t* buffer = picture.Data();
    const std::size_t capacity = picture.Capacity();
    EXPECT_EQ(capacity, 100u * 80u * 8u);
    EXPECT_EQ(picture.Stride(), 800u);

    // A smaller picture of another format takes no new buffer.
    ASSERT_TRUE(picture.Allocate(7, 3, 1, 8).ok());
    EXPECT_EQ(picture.Data(), buffer);
    EXPECT_EQ(picture.Capacity(), capacity);
    EXPECT_EQ(picture.Stride(), 7u);
    EXPECT_EQ(picture.Row(2), buffer + 14);

    // Moving hands the buffer over; the picture left behind has none.
    Picture moved = std::move(picture);
    EXPECT_EQ(moved.Data(), buffer);
    // What the move left behind:
    // NOLINTBEGIN(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    EXPECT_EQ(picture.Data(), nullptr);
    EXPECT_TRUE(picture.Empty());
    // NOLINTEND(bugprone-use-after-move,clang-analyzer-cplusplus.Move)

    struct Case {
        std::uint32_t width, height;
        unsigned channels, bits;
    };
    const Case refused[] = {
        {0x80000000u, 1, 1, 8}, {1, 0x80000000u, 1, 8}, {0x7FFFFFFFu, 0x7FFFFFFFu, 4, 16}, {4, 4, 5, 8}, {4, 4, 3, 12}};
    for (const Case& c : refused) {
        const codecs::DecodeResult result = moved.Allocate(c.width, c.height, c.channels, c.bits);
        EXPECT_EQ(result.status, DecodeStatus::TooLarge) << c.width << " x " << c.height;
        EXPECT_TRUE(moved.Empty());
    }
    EXPECT_EQ(moved.Data(), buffer);  // a refused size keeps the buffer too
}

TEST(PictureStorage, CopiesAndGreyTestsAtBothDepths) {
    Picture source = Patterned(5, 3, 4, 16);
    source.info.iccName = "kept";
    Picture copy;
    ASSERT_TRUE(codecs::CopyPicture(source, copy).ok());
    EXPECT_EQ(copy.info.iccName, "kept");
    ASSERT_EQ(copy.ByteCount(), source.ByteCount());
    EXPECT_EQ(std::memcmp(copy.Data(), source.Data(), source.ByteCount()), 0);
    EXPECT_FALSE(codecs::IsGreyPicture(copy));

    Picture grey;
    FillSamples(grey, 4, 2, 4, 16, [](std::uint32_t x, std::uint32_t, unsigned c) { return c == 3 ? 7u : 1000u * x; });
    EXPECT_TRUE(codecs::IsGreyPicture(grey));  // alpha does not count
    grey.Row16(1)[4 * 3 + 2] = 1;
    EXPECT_FALSE(codecs::IsGreyPicture(grey));
    EXPECT_TRUE(codecs::IsGreyPicture(Patterned(3, 3, 2, 8)));
}

// Where each pixel of the result comes from, as (x, y) of the source.
using Mapping = std::function<std::pair<std::uint32_t, std::uint32_t>(std::uint32_t x, std::uint32_t y,
                                                                      std::uint32_t width, std::uint32_t height)>;

void ExpectMapped(const Picture& result, const Picture& source, const Mapping& from, const std::string& what) {
    for (std::uint32_t y = 0; y < result.Height(); ++y) {
        for (std::uint32_t x = 0; x < result.Width(); ++x) {
            const auto [sx, sy] = from(x, y, source.Width(), source.Height());
            for (unsigned c = 0; c < source.Channels(); ++c) {
                ASSERT_EQ(SampleAt(result, x, y, c), SampleAt(source, sx, sy, c))
                    << what << " at " << x << "," << y << " channel " << c;
            }
        }
    }
}

struct GeometryCase {
    std::uint32_t width;
    std::uint32_t height;
};

class GeometryTest : public ::testing::TestWithParam<std::tuple<GeometryCase, unsigned, unsigned>> {};

TEST_P(GeometryTest, EveryPixelLandsWhereItsMoveSays) {
    // Named one by one: a lambda below captures them, which C++17 allows of
    // variables and not of structured bindings.
    const GeometryCase size = std::get<0>(GetParam());
    const unsigned channels = std::get<1>(GetParam());
    const unsigned bits = std::get<2>(GetParam());
    const Picture source = Patterned(size.width, size.height, channels, bits);
    const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                             std::to_string(channels) + "ch " + std::to_string(bits) + "-bit ";

    Picture turned;
    ASSERT_TRUE(codecs::TurnQuarterClockwise(source, turned).ok());
    ASSERT_EQ(turned.Width(), size.height);
    ASSERT_EQ(turned.Height(), size.width);
    ExpectMapped(
        turned, source, [](auto x, auto y, auto, auto h) { return std::make_pair(y, h - 1 - x); }, name + "clockwise");
    ASSERT_TRUE(codecs::TurnQuarterAnticlockwise(source, turned).ok());
    ExpectMapped(
        turned, source, [](auto x, auto y, auto w, auto) { return std::make_pair(w - 1 - y, x); },
        name + "anticlockwise");

    Picture moved;
    const auto inPlace = [&](void (*move)(Picture&)) {
        EXPECT_TRUE(codecs::CopyPicture(source, moved).ok());
        move(moved);
        EXPECT_EQ(moved.Width(), size.width);
        EXPECT_EQ(moved.Height(), size.height);
    };
    inPlace(codecs::TurnHalf);
    ExpectMapped(
        moved, source, [](auto x, auto y, auto w, auto h) { return std::make_pair(w - 1 - x, h - 1 - y); },
        name + "half turn");
    inPlace(codecs::FlipTopToBottom);
    ExpectMapped(
        moved, source, [](auto x, auto y, auto, auto h) { return std::make_pair(x, h - 1 - y); }, name + "flip");
    inPlace(codecs::FlopLeftToRight);
    ExpectMapped(
        moved, source, [](auto x, auto y, auto w, auto) { return std::make_pair(w - 1 - x, y); }, name + "flop");

    inPlace(codecs::InvertColours);
    const unsigned colours = source.ColourChannels();
    for (std::uint32_t y = 0; y < size.height; ++y) {
        for (std::uint32_t x = 0; x < size.width; ++x) {
            for (unsigned c = 0; c < channels; ++c) {
                const std::uint32_t expected =
                    c < colours ? source.MaxSample() - SampleAt(source, x, y, c) : SampleAt(source, x, y, c);
                ASSERT_EQ(SampleAt(moved, x, y, c), expected) << name << "invert at " << x << "," << y;
            }
        }
    }
}

// Odd sizes, single rows and columns, and one past a 32-pixel tile.
INSTANTIATE_TEST_SUITE_P(SizesChannelsDepths, GeometryTest,
                         ::testing::Combine(::testing::Values(GeometryCase{1, 1}, GeometryCase{1, 7},
                                                              GeometryCase{7, 1}, GeometryCase{5, 3},
                                                              GeometryCase{33, 35}),
                                            ::testing::Values(1u, 2u, 3u, 4u), ::testing::Values(8u, 16u)));

// The exact mean by brute force: the region cut into cells of 1 / width
// by 1 / height of a pixel, so that every new pixel covers whole cells.
std::uint32_t Rounded(std::uint64_t numerator, std::uint64_t denominator) {
    return static_cast<std::uint32_t>((2 * numerator + denominator) / (2 * denominator));
}

Picture ReferenceResample(const Picture& source, const PictureRegion& region, std::uint32_t width,
                          std::uint32_t height) {
    Picture result;
    const unsigned channels = source.Channels();
    const bool alpha = source.HasAlpha();
    const unsigned colours = source.ColourChannels();
    FillSamples(result, width, height, channels, source.BitsPerSample(),
                [&](std::uint32_t x, std::uint32_t y, unsigned c) {
                    std::uint64_t sum = 0;
                    std::uint64_t alphaSum = 0;
                    std::uint64_t cells = 0;
                    for (std::uint32_t cy = y * region.height; cy < (y + 1) * region.height; ++cy) {
                        for (std::uint32_t cx = x * region.width; cx < (x + 1) * region.width; ++cx) {
                            const std::uint32_t sx = region.x + cx / width;
                            const std::uint32_t sy = region.y + cy / height;
                            const std::uint64_t a = alpha ? SampleAt(source, sx, sy, colours) : 1;
                            sum += SampleAt(source, sx, sy, c) * (alpha && c < colours ? a : 1);
                            alphaSum += a;
                            ++cells;
                        }
                    }
                    if (cells == 0) return 0u;  // an empty region
                    if (!alpha || c == colours) return Rounded(sum, cells);
                    return alphaSum == 0 ? 0u : Rounded(sum, alphaSum);
                });
    return result;
}

struct ResampleCase {
    std::uint32_t width, height;  // the source
    PictureRegion region;         // width 0: the whole source
    std::uint32_t toWidth, toHeight;
};

class ResampleTest : public ::testing::TestWithParam<std::tuple<ResampleCase, unsigned, unsigned>> {};

TEST_P(ResampleTest, EachNewPixelIsTheExactMeanOfWhatItCovers) {
    const auto [c, channels, bits] = GetParam();
    Picture source = Patterned(c.width, c.height, channels, bits);
    if (source.HasAlpha()) {
        // A fully transparent left column and a spread of alphas elsewhere.
        for (std::uint32_t y = 0; y < c.height; ++y) {
            const std::size_t alpha = source.ColourChannels();
            if (bits == 16)
                source.Row16(y)[alpha] = 0;
            else
                source.Row(y)[alpha] = 0;
        }
    }
    const PictureRegion region = c.region.width == 0 ? PictureRegion{0, 0, c.width, c.height} : c.region;
    Picture resampled;
    ASSERT_TRUE(codecs::ResampleRegion(source, region, c.toWidth, c.toHeight, resampled).ok());
    ASSERT_EQ(resampled.Width(), c.toWidth);
    ASSERT_EQ(resampled.Height(), c.toHeight);
    ASSERT_EQ(resampled.Channels(), channels);
    ASSERT_EQ(resampled.BitsPerSample(), bits);
    const Picture expected = ReferenceResample(source, region, c.toWidth, c.toHeight);
    ExpectMapped(
        resampled, expected, [](auto x, auto y, auto, auto) { return std::make_pair(x, y); },
        std::to_string(c.width) + "x" + std::to_string(c.height) + " to " + std::to_string(c.toWidth) + "x" +
            std::to_string(c.toHeight));
}

INSTANTIATE_TEST_SUITE_P(
    SizesChannelsDepths, ResampleTest,
    ::testing::Combine(::testing::Values(ResampleCase{13, 11, {}, 5, 4},  // down, no common factor
                                         ResampleCase{5, 4, {}, 13, 11},  // up
                                         ResampleCase{9, 9, {}, 7, 7}, ResampleCase{7, 1, {}, 3, 1},
                                         ResampleCase{1, 7, {}, 1, 3},
                                         ResampleCase{6, 4, {}, 6, 4},  // the same size: a copy
                                         ResampleCase{4, 6, {}, 1, 1}, ResampleCase{13, 11, {2, 1, 7, 6}, 3, 4}),
                       ::testing::Values(1u, 2u, 3u, 4u), ::testing::Values(8u, 16u)));

TEST(Resample, RefusesRegionsOutsideThePictureAndEmptySizes) {
    const Picture source = Patterned(6, 4, 3, 8);
    Picture resampled;
    EXPECT_EQ(codecs::ResampleRegion(source, {4, 0, 3, 4}, 2, 2, resampled).status, DecodeStatus::UnsupportedLayout);
    EXPECT_EQ(codecs::ResampleRegion(source, {0, 0, 6, 5}, 2, 2, resampled).status, DecodeStatus::UnsupportedLayout);
    EXPECT_EQ(codecs::ResamplePicture(source, 0, 2, resampled).status, DecodeStatus::UnsupportedLayout);
    EXPECT_EQ(codecs::ResamplePicture(Picture(), 2, 2, resampled).status, DecodeStatus::UnsupportedLayout);
}

TEST(Resample, FitAndCropKeepTheProportionsRoundedToNearest) {
    struct Case {
        std::uint32_t width, height, boxWidth, boxHeight;
        codecs::PictureSize fit;
        PictureRegion crop;
    };
    const Case cases[] = {
        {40, 20, 10, 10, {10, 5}, {10, 0, 20, 20}},    {9, 9, 7, 7, {7, 7}, {0, 0, 9, 9}},
        {3, 2, 10, 10, {10, 7}, {0, 0, 2, 2}},          // enlarged; 6.67 rounds to 7
        {1, 1000, 100, 100, {1, 100}, {0, 499, 1, 1}},  // never below one pixel
        {20, 40, 30, 10, {5, 10}, {0, 16, 20, 7}},
    };
    for (const Case& c : cases) {
        const codecs::PictureSize fit = codecs::FitInsideBox(c.width, c.height, c.boxWidth, c.boxHeight);
        EXPECT_EQ(fit.width, c.fit.width) << c.width << "x" << c.height;
        EXPECT_EQ(fit.height, c.fit.height) << c.width << "x" << c.height;
        const PictureRegion crop = codecs::CropToProportions(c.width, c.height, c.boxWidth, c.boxHeight);
        EXPECT_EQ(crop.x, c.crop.x) << c.width << "x" << c.height;
        EXPECT_EQ(crop.y, c.crop.y) << c.width << "x" << c.height;
        EXPECT_EQ(crop.width, c.crop.width) << c.width << "x" << c.height;
        EXPECT_EQ(crop.height, c.crop.height) << c.width << "x" << c.height;
    }
}

codecs::ThumbnailSettings Box(std::uint32_t width, std::uint32_t height, codecs::ThumbnailFit fit) {
    codecs::ThumbnailSettings settings;
    settings.width = width;
    settings.height = height;
    settings.fit = fit;
    settings.background = codecs::Rgb8{1, 2, 3};
    return settings;
}

TEST(Thumbnail, FitCentresOnTheBackgroundWithinItsFrame) {
    const Picture source = Patterned(40, 20, 3, 8);
    Picture thumbnail;
    ASSERT_TRUE(codecs::MakeThumbnail(source, Box(32, 32, codecs::ThumbnailFit::Fit), thumbnail).ok());
    ASSERT_EQ(thumbnail.Width(), 32u);
    ASSERT_EQ(thumbnail.Height(), 32u);
    Picture scaled;
    ASSERT_TRUE(codecs::ResamplePicture(source, 32, 16, scaled).ok());
    for (std::uint32_t y = 0; y < 32; ++y) {
        const bool picture = y >= 8 && y < 24;
        EXPECT_EQ(PictureAt(thumbnail, 5, static_cast<int>(y)),
                  picture ? PictureAt(scaled, 5, static_cast<int>(y - 8)) : (Rgb{1, 2, 3}))
            << y;
    }

    // A 2-pixel frame: the picture fits 28 x 28, so 28 x 14, framed 32 x 18.
    codecs::ThumbnailSettings framed = Box(32, 32, codecs::ThumbnailFit::Fit);
    framed.frameWidth = 2;
    framed.frameColour = codecs::Rgb8{200, 0, 0};
    ASSERT_TRUE(codecs::MakeThumbnail(source, framed, thumbnail).ok());
    ASSERT_TRUE(codecs::ResamplePicture(source, 28, 14, scaled).ok());
    EXPECT_EQ(PictureAt(thumbnail, 16, 6), (Rgb{1, 2, 3}));
    EXPECT_EQ(PictureAt(thumbnail, 16, 7), (Rgb{200, 0, 0}));
    EXPECT_EQ(PictureAt(thumbnail, 1, 16), (Rgb{200, 0, 0}));
    EXPECT_EQ(PictureAt(thumbnail, 2, 9), PictureAt(scaled, 0, 0));
    EXPECT_EQ(PictureAt(thumbnail, 29, 22), PictureAt(scaled, 27, 13));
    EXPECT_EQ(PictureAt(thumbnail, 16, 24), (Rgb{200, 0, 0}));
    EXPECT_EQ(PictureAt(thumbnail, 16, 25), (Rgb{1, 2, 3}));

    framed.frameWidth = 16;  // nothing left inside
    EXPECT_EQ(codecs::MakeThumbnail(source, framed, thumbnail).status, DecodeStatus::UnsupportedLayout);
}

TEST(Thumbnail, FillCropsEvenlyAndStretchDistorts) {
    const Picture source = Patterned(40, 20, 3, 16);
    Picture thumbnail;
    Picture expected;
    ASSERT_TRUE(codecs::MakeThumbnail(source, Box(32, 32, codecs::ThumbnailFit::Fill), thumbnail).ok());
    ASSERT_TRUE(codecs::ResampleRegion(source, {10, 0, 20, 20}, 32, 32, expected).ok());
    ASSERT_EQ(thumbnail.BitsPerSample(), 16u);
    ASSERT_EQ(thumbnail.ByteCount(), expected.ByteCount());
    EXPECT_EQ(std::memcmp(thumbnail.Data(), expected.Data(), expected.ByteCount()), 0);

    ASSERT_TRUE(codecs::MakeThumbnail(source, Box(32, 32, codecs::ThumbnailFit::Stretch), thumbnail).ok());
    ASSERT_TRUE(codecs::ResamplePicture(source, 32, 32, expected).ok());
    EXPECT_EQ(std::memcmp(thumbnail.Data(), expected.Data(), expected.ByteCount()), 0);
}

TEST(Thumbnail, AlphaIsLaidOverTheBackgroundAndGreyStaysGreyWhileItCan) {
    // Grey + alpha: transparent at the left, half at the right.
    Picture source;
    FillSamples(source, 4, 4, 2, 8,
                [](std::uint32_t x, std::uint32_t, unsigned c) { return c == 0 ? 200u : (x < 2 ? 0u : 128u); });
    codecs::ThumbnailSettings settings = Box(4, 4, codecs::ThumbnailFit::Stretch);
    settings.background = codecs::Rgb8{100, 100, 100};
    Picture thumbnail;
    ASSERT_TRUE(codecs::MakeThumbnail(source, settings, thumbnail).ok());
    ASSERT_EQ(thumbnail.Channels(), 1u);
    EXPECT_EQ(SampleAt(thumbnail, 0, 0, 0), 100u);
    EXPECT_EQ(SampleAt(thumbnail, 3, 0, 0), (200u * 128 + 100u * 127 + 127) / 255);

    settings.background = codecs::Rgb8{255, 0, 0};  // a colour background makes it colour
    ASSERT_TRUE(codecs::MakeThumbnail(source, settings, thumbnail).ok());
    ASSERT_EQ(thumbnail.Channels(), 3u);
    EXPECT_EQ(PictureAt(thumbnail, 0, 3), (Rgb{255, 0, 0}));

    // At 16 bits the background is drawn at value x 257.
    Picture deep;
    FillSamples(deep, 4, 2, 4, 16, [](std::uint32_t, std::uint32_t, unsigned c) { return c == 3 ? 0u : 5u; });
    settings.background = codecs::Rgb8{255, 128, 0};
    ASSERT_TRUE(codecs::MakeThumbnail(deep, settings, thumbnail).ok());
    ASSERT_EQ(thumbnail.BitsPerSample(), 16u);
    EXPECT_EQ(SampleAt(thumbnail, 1, 1, 0), 65535u);
    EXPECT_EQ(SampleAt(thumbnail, 1, 1, 1), 128u * 257u);
}

}  // namespace
}  // namespace zuzuviz::testing
