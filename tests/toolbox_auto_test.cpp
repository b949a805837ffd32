// The toolbox's automatic corrections: frames left out of the count, the
// share of pixels on a point, white balance, auto gamma, adaptive
// equalisation, each mode's default clip, and the fast luminance loop
// against its plain form.
#include <gtest/gtest.h>

#include <zuzuviz/toolbox.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/toolbox_fixtures.h"
#include "toolbox/equalize_rows.h"
#include "toolbox/luminance_pass.h"

namespace zuzuviz::testing {
namespace {

using CurvesPtr = std::unique_ptr<zuzuviz_curves, CurvesFree>;
using HistogramPtr = std::unique_ptr<zuzuviz_histogram, HistogramFree>;

CurvesPtr Analysed(const zuzuviz_image& image, const zuzuviz_options& options) {
    zuzuviz_status status = ZUZUVIZ_ERR_INTERNAL;
    CurvesPtr curves(zuzuviz_analyse(&image, &options, &status));
    EXPECT_EQ(status, ZUZUVIZ_OK) << zuzuviz_status_text(status);
    return curves;
}

std::int32_t BlackPoint(const zuzuviz_curves* curves, int channel = 3) {
    std::int32_t black = -1, white = -1;
    zuzuviz_curves_points(curves, channel, &black, &white);
    return black;
}

// A photo-like picture: a smooth colour field with noise, 40..220.
Picture8 Content(std::int32_t width, std::int32_t height, unsigned seed) {
    Picture8 picture(width, height, ZUZUVIZ_RGB8);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int base = 40 + (x * 90 / width) + (y * 60 / height) + c * 10;
                picture.At(x, y, c) = static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255));
            }
        }
    }
    return picture;
}

// Bars of `colour` (with samples up to `jitter` above it) over the content.
void DrawBars(Picture8& picture, std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right,
              int colour, int jitter, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(0, jitter);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const bool bar = y < top || y >= picture.height - bottom || x < left || x >= picture.width - right;
            if (!bar) continue;
            for (int c = 0; c < 3; ++c) {
                picture.At(x, y, c) = static_cast<std::uint8_t>(std::clamp(colour + noise(random), 0, 255));
            }
        }
    }
}

zuzuviz_borders Borders(Picture8& picture) {
    zuzuviz_image image = picture.View();
    zuzuviz_borders borders{};
    EXPECT_EQ(zuzuviz_find_borders(&image, nullptr, &borders), ZUZUVIZ_OK);
    return borders;
}

TEST(ToolboxFrames, BarsOfOneColourAreFoundAndOtherEdgesAreNot) {
    struct Case {
        const char* name;
        std::int32_t top, bottom, left, right;
        int colour, jitter;
        std::int32_t found[4];  // what should be found
    };
    const Case cases[] = {
        {"black letterbox", 12, 11, 0, 0, 0, 0, {12, 11, 0, 0}},
        {"black letterbox with JPEG noise", 12, 11, 0, 0, 0, 2, {12, 11, 0, 0}},
        {"white pillarbox", 0, 0, 9, 7, 255, 0, {0, 0, 9, 7}},
        {"grey frame all round", 5, 5, 5, 5, 128, 1, {5, 5, 5, 5}},
        {"one bar at the bottom", 0, 20, 0, 0, 0, 0, {0, 20, 0, 0}},
        {"bars leaving less than a tenth", 45, 46, 0, 0, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture8 picture = Content(80, 100, 3);
        DrawBars(picture, c.top, c.bottom, c.left, c.right, c.colour, c.jitter, 5);
        const zuzuviz_borders borders = Borders(picture);
        EXPECT_EQ(borders.top, c.found[0]);
        EXPECT_EQ(borders.bottom, c.found[1]);
        EXPECT_EQ(borders.left, c.found[2]);
        EXPECT_EQ(borders.right, c.found[3]);
        if (borders.top > 0) {
            EXPECT_LE(std::abs(borders.colour[0][1] - c.colour), c.jitter);
        }
    }

    // Edges that hold one value but end in no step: a gradient's columns, a
    // smooth sky's rows, a flat picture.
    Picture8 across(64, 48, ZUZUVIZ_RGB8), sky(64, 48, ZUZUVIZ_RGB8), flat(64, 48, ZUZUVIZ_RGB8);
    for (std::int32_t y = 0; y < 48; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
            for (int c = 0; c < 3; ++c) {
                across.At(x, y, c) = static_cast<std::uint8_t>(x * 4);
                sky.At(x, y, c) = static_cast<std::uint8_t>(200 - y + c);
                flat.At(x, y, c) = 77;
            }
        }
    }
    for (Picture8* picture : {&across, &sky, &flat}) {
        const zuzuviz_borders borders = Borders(*picture);
        EXPECT_EQ(borders.top + borders.bottom + borders.left + borders.right, 0)
            << borders.top << " " << borders.bottom << " " << borders.left << " " << borders.right << " "
            << (picture == &across ? "across"
                : picture == &sky  ? "sky"
                                   : "flat");
    }
}

TEST(ToolboxFrames, LeftOutOfTheCountOnlyWhenAskedAndChangingNothingElse) {
    Picture8 content = Content(80, 60, 9);
    Picture8 framed(80, 84, ZUZUVIZ_RGB8);
    for (std::int32_t y = 0; y < 60; ++y) {
        for (std::int32_t x = 0; x < 80; ++x) {
            for (int c = 0; c < 3; ++c) framed.At(x, y + 12, c) = content.At(x, y, c);
        }
    }
    zuzuviz_options options = zuzuviz_default_options();
    zuzuviz_image framedImage = framed.View();
    EXPECT_EQ(BlackPoint(Analysed(framedImage, options).get()), 0);
    zuzuviz_options detect = options;
    detect.detect_borders = 1;
    zuzuviz_image contentImage = content.View();
    CurvesPtr alone = Analysed(contentImage, options);
    CurvesPtr left = Analysed(framedImage, detect);
    EXPECT_EQ(zuzuviz_curves_pixels(left.get()), 80u * 60u);
    EXPECT_EQ(CurveTable(left.get(), 0), CurveTable(alone.get(), 0));

    // Inside a region the frame is the region's; at 16 bits the same bars.
    detect.region = zuzuviz_rect{10, 0, 60, 84};
    zuzuviz_borders borders{};
    ASSERT_EQ(zuzuviz_find_borders(&framedImage, &detect, &borders), ZUZUVIZ_OK);
    EXPECT_EQ(borders.top, 12);
    EXPECT_EQ(borders.bottom, 12);
    Picture16 wide = Widened(framed, ZUZUVIZ_RGB16);
    zuzuviz_image wideImage = wide.View(true);
    ASSERT_EQ(zuzuviz_find_borders(&wideImage, nullptr, &borders), ZUZUVIZ_OK);
    EXPECT_EQ(borders.top, 12);
    EXPECT_EQ(borders.bottom, 12);

    // Without a frame, detection changes no byte.
    Picture8 plain = Content(50, 40, 4), detected = plain;
    zuzuviz_image plainImage = plain.View(), detectedImage = detected.View();
    zuzuviz_options on = zuzuviz_default_options();
    on.detect_borders = 1;
    ASSERT_EQ(zuzuviz_enhance(&plainImage, nullptr), ZUZUVIZ_OK);
    ASSERT_EQ(zuzuviz_enhance(&detectedImage, &on), ZUZUVIZ_OK);
    EXPECT_EQ(plain.samples, detected.samples);
}

TEST(ToolboxSpikes, ThePointsCarryTheShareOfThePixelsOnTheirLevel) {
    // 213 of 1000 pixels at 0 (a clipped shadow), the rest 50..249.
    Picture8 picture(1000, 1, ZUZUVIZ_RGB8);
    for (std::int32_t x = 0; x < 1000; ++x) {
        for (int c = 0; c < 3; ++c) picture.At(x, 0, c) = static_cast<std::uint8_t>(x < 213 ? 0 : 50 + x % 200);
    }
    zuzuviz_image image = picture.View();
    CurvesPtr curves = Analysed(image, zuzuviz_default_options());
    double black = 0, white = 0;
    ASSERT_EQ(zuzuviz_curves_point_shares(curves.get(), 3, &black, &white), ZUZUVIZ_OK);
    EXPECT_EQ(BlackPoint(curves.get()), 0);
    EXPECT_DOUBLE_EQ(black, 0.213);
    EXPECT_NEAR(white, 4.0 / 1000, 1e-12);
    ASSERT_EQ(zuzuviz_curves_point_shares(curves.get(), 1, &black, &white), ZUZUVIZ_OK);
    EXPECT_DOUBLE_EQ(black, 0.213);
    EXPECT_EQ(zuzuviz_curves_point_shares(curves.get(), 4, &black, &white), ZUZUVIZ_ERR_CHANNEL);

    HistogramPtr histogram(zuzuviz_histogram_new(8, nullptr));
    ASSERT_EQ(zuzuviz_histogram_count(histogram.get(), &image, nullptr), ZUZUVIZ_OK);
    double share = 0;
    ASSERT_EQ(zuzuviz_histogram_share(histogram.get(), 3, 0, &share), ZUZUVIZ_OK);
    EXPECT_DOUBLE_EQ(share, 0.213);
    EXPECT_EQ(zuzuviz_histogram_share(histogram.get(), 0, 256, &share), ZUZUVIZ_ERR_LEVELS);
}

// Greys with a little colour noise, times a cast per channel.
Picture8 CastPicture(const double cast[3], unsigned seed, std::int32_t width = 64, std::int32_t height = 48) {
    Picture8 picture(width, height, ZUZUVIZ_RGB8);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grey(30, 230), tint(-4, 4);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const int g = grey(random);
            for (int c = 0; c < 3; ++c) {
                picture.At(x, y, c) = static_cast<std::uint8_t>(std::clamp(int((g + tint(random)) * cast[c]), 0, 255));
            }
        }
    }
    return picture;
}

std::array<double, 3> Means(Picture8& picture) {
    std::array<double, 3> sums{};
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            for (int c = 0; c < 3; ++c) sums[static_cast<std::size_t>(c)] += picture.At(x, y, c);
        }
    }
    for (double& sum : sums) sum /= picture.width * picture.height;
    return sums;
}

TEST(ToolboxWhiteBalance, ACastIsRemovedAndANeutralPictureKeptAsItIs) {
    const double none[3] = {1, 1, 1};
    const double warm[3] = {1.0, 0.88, 0.75};
    for (const zuzuviz_white_balance method :
         {ZUZUVIZ_WHITE_BALANCE_GREY_WORLD, ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH, ZUZUVIZ_WHITE_BALANCE_AUTO}) {
        SCOPED_TRACE(method);
        zuzuviz_options options = zuzuviz_default_options();
        options.white_balance = method;

        Picture8 neutral = CastPicture(none, 1);
        zuzuviz_image neutralImage = neutral.View();
        double gains[3];
        ASSERT_EQ(zuzuviz_curves_gains(Analysed(neutralImage, options).get(), gains), ZUZUVIZ_OK);
        for (const double gain : gains) EXPECT_NEAR(gain, 1.0, 0.03);

        Picture8 cast = CastPicture(warm, 2);
        zuzuviz_image castImage = cast.View();
        ASSERT_EQ(zuzuviz_curves_gains(Analysed(castImage, options).get(), gains), ZUZUVIZ_OK);
        EXPECT_NEAR(gains[0], 0.75, 0.05);
        EXPECT_NEAR(gains[1], 0.75 / 0.88, 0.05);
        EXPECT_DOUBLE_EQ(gains[2], 1.0);
        ASSERT_EQ(zuzuviz_enhance(&castImage, &options), ZUZUVIZ_OK);
        // Auto finds its gains in linear light, where a cast laid on the
        // samples, as this one is, is close to one gain a channel.
        const double within = method == ZUZUVIZ_WHITE_BALANCE_AUTO ? 8.0 : 6.0;
        const std::array<double, 3> means = Means(cast);
        EXPECT_NEAR(means[0], means[2], within);
        EXPECT_NEAR(means[1], means[2], within);
    }

    // A histogram without its colours (made from arrays, or summed with one
    // counted without white balance) falls back to the channels' means.
    Picture8 cast = CastPicture(warm, 3);
    zuzuviz_image image = cast.View();
    zuzuviz_options options = zuzuviz_default_options();
    options.white_balance = ZUZUVIZ_WHITE_BALANCE_AUTO;
    HistogramPtr both(zuzuviz_histogram_new(8, nullptr)), plain(zuzuviz_histogram_new(8, nullptr));
    ASSERT_EQ(zuzuviz_histogram_count(both.get(), &image, &options), ZUZUVIZ_OK);
    ASSERT_EQ(zuzuviz_histogram_count(plain.get(), &image, nullptr), ZUZUVIZ_OK);
    ASSERT_EQ(zuzuviz_histogram_add(both.get(), plain.get()), ZUZUVIZ_OK);
    zuzuviz_status status;
    CurvesPtr fallback(zuzuviz_curves_from_histogram(both.get(), &options, &status));
    ASSERT_EQ(status, ZUZUVIZ_OK);
    double gains[3];
    zuzuviz_curves_gains(fallback.get(), gains);
    EXPECT_NEAR(gains[0], 0.75, 0.06);

    // Folded from 16 bits, the colours come along: the same gains as at 8.
    Picture16 deep = Widened(cast, ZUZUVIZ_RGB16);
    zuzuviz_image deepImage = deep.View();
    HistogramPtr wide(zuzuviz_histogram_new(16, nullptr));
    ASSERT_EQ(zuzuviz_histogram_count(wide.get(), &deepImage, &options), ZUZUVIZ_OK);
    HistogramPtr folded(zuzuviz_histogram_fold(wide.get(), &status));
    ASSERT_EQ(status, ZUZUVIZ_OK);
    EXPECT_EQ(zuzuviz_histogram_bits(folded.get()), 8);
    double foldedGains[3], narrowGains[3];
    zuzuviz_curves_gains(CurvesPtr(zuzuviz_curves_from_histogram(folded.get(), &options, &status)).get(), foldedGains);
    zuzuviz_curves_gains(Analysed(image, options).get(), narrowGains);
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(foldedGains[c], narrowGains[c]);

    options.white_balance = static_cast<zuzuviz_white_balance>(4);
    EXPECT_EQ(zuzuviz_check_options(&options), ZUZUVIZ_ERR_WHITE_BALANCE);
}

// Where auto cannot tell a cast from the scene's own colour it leaves the
// colour: a picture of one strong pale yellow-green (as of pale wood) keeps
// it, where grey world greys it.  And a faded picture's colours are judged
// as the stretch leaves them: its grey half stays grey beside a red half,
// where judged as counted (everything near grey) the red would cast the
// grey half cyan and the stretch then saturate it.
TEST(ToolboxWhiteBalance, AutoLeavesTheScenesOwnColourAndJudgesAFadedPictureStretched) {
    const double pale[3] = {0.85, 1.0, 0.55};
    Picture8 wood = CastPicture(pale, 4);
    zuzuviz_image woodImage = wood.View();
    zuzuviz_options options = zuzuviz_default_options();
    double gains[3];
    options.white_balance = ZUZUVIZ_WHITE_BALANCE_AUTO;
    ASSERT_EQ(zuzuviz_curves_gains(Analysed(woodImage, options).get(), gains), ZUZUVIZ_OK);
    for (const double gain : gains) EXPECT_NEAR(gain, 1.0, 0.03);
    options.white_balance = ZUZUVIZ_WHITE_BALANCE_GREY_WORLD;
    ASSERT_EQ(zuzuviz_curves_gains(Analysed(woodImage, options).get(), gains), ZUZUVIZ_OK);
    EXPECT_LT(gains[1], 0.7);

    // Half grey, half red, faded to 64..191.
    Picture8 faded(64, 48, ZUZUVIZ_RGB8);
    std::mt19937 random(9);
    std::uniform_int_distribution<int> level(20, 235);
    for (std::int32_t y = 0; y < 48; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
            const int v = level(random);
            const int colour[3] = {x < 32 ? v : 230, x < 32 ? v : v / 4, x < 32 ? v : v / 4};
            for (int c = 0; c < 3; ++c) faded.At(x, y, c) = static_cast<std::uint8_t>(colour[c] / 2 + 64);
        }
    }
    zuzuviz_image fadedImage = faded.View();
    options.white_balance = ZUZUVIZ_WHITE_BALANCE_AUTO;
    ASSERT_EQ(zuzuviz_enhance(&fadedImage, &options), ZUZUVIZ_OK);
    int widest = 0;
    for (std::int32_t y = 0; y < 48; ++y) {
        for (std::int32_t x = 0; x < 32; ++x) {
            const int r = faded.At(x, y, 0), g = faded.At(x, y, 1), b = faded.At(x, y, 2);
            widest = std::max(widest, std::max({r, g, b}) - std::min({r, g, b}));
        }
    }
    EXPECT_LE(widest, 6);
}

double LinearOf(double v);
double EncodedOf(double linear) {
    return 255.0 * (linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055);
}

// Whole highlights: the stretch is made to act as a change of exposure (a
// ramp given a quarter of its light comes back as the ramp, the shadows
// too, nearer than by the stretch alone; a full-range ramp keeps gamma 1).
// Clipped highlights (a tenth of the pixels white): the mean lightness is
// brought to L* 50 by darkening.
TEST(ToolboxAutoGamma, WholeHighlightsFollowExposureAndClippedOnesGoToMidGrey) {
    struct Case {
        const char* name;
        std::function<double(double)> sample;  // of a ramp 0..1
        double clipped;                        // share of the pixels made white
    };
    const Case cases[] = {{"a quarter of the light", [](double t) { return EncodedOf(LinearOf(255 * t) * 0.25); }, 0},
                          {"full range", [](double t) { return 255 * t; }, 0},
                          {"clipped", [](double t) { return 255 * t; }, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture8 picture(256, 10, ZUZUVIZ_GREY8);
        for (std::int32_t y = 0; y < 10; ++y) {
            for (std::int32_t x = 0; x < 256; ++x) {
                const bool white = y < c.clipped * 10;
                picture.At(x, y, 0) = static_cast<std::uint8_t>(white ? 255 : std::lround(c.sample(x / 255.0)));
            }
        }
        Picture8 stretched = picture;
        zuzuviz_image image = picture.View(), stretchedImage = stretched.View();
        zuzuviz_options options = zuzuviz_default_options();
        options.clip_black = options.clip_white = 0;
        ASSERT_EQ(zuzuviz_enhance(&stretchedImage, &options), ZUZUVIZ_OK);
        options.auto_gamma = 1;
        CurvesPtr curves = Analysed(image, options);
        zuzuviz_options recorded = zuzuviz_default_options();
        zuzuviz_curves_options(curves.get(), &recorded);
        EXPECT_EQ(recorded.auto_gamma, 0);
        ASSERT_EQ(zuzuviz_apply(&image, curves.get(), 1), ZUZUVIZ_OK);
        double lightness = 0, fromRamp = 0, stretchedFromRamp = 0;
        for (std::int32_t y = 0; y < 10; ++y) {
            for (std::int32_t x = 0; x < 256; ++x) {
                const double y8 = LinearOf(picture.At(x, y, 0));
                lightness += y8 > 216.0 / 24389.0 ? 116.0 * std::cbrt(y8) - 16.0 : y8 * 24389.0 / 27.0;
                fromRamp += std::abs(picture.At(x, y, 0) - x);
                stretchedFromRamp += std::abs(stretched.At(x, y, 0) - x);
            }
        }
        lightness /= 2560;
        if (c.clipped > 0) {
            EXPECT_LT(recorded.gamma, 1.0);
            EXPECT_NEAR(lightness, 50.0, 1.0);
        } else if (c.sample(1.0) < 255) {
            EXPECT_GT(recorded.gamma, 1.05);
            EXPECT_LT(fromRamp, stretchedFromRamp / 2);
        } else {
            EXPECT_DOUBLE_EQ(recorded.gamma, 1.0);
        }
    }
    zuzuviz_options conflict = zuzuviz_default_options();
    conflict.auto_gamma = 1;
    conflict.gamma = 2;
    EXPECT_EQ(zuzuviz_check_options(&conflict), ZUZUVIZ_ERR_SHAPE_CONFLICT);
    conflict.gamma = 0;
    conflict.midtone = 40;
    EXPECT_EQ(zuzuviz_check_options(&conflict), ZUZUVIZ_ERR_SHAPE_CONFLICT);
}

double LinearOf(double v) {
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

TEST(ToolboxEqualize, LightnessSpreadsHueStaysAndThreadsDoNotMatter) {
    // A low-contrast colour picture: lightness in a narrow band.
    Picture8 picture = RandomPicture8(97, 61, ZUZUVIZ_RGBA8, 11, 90, 140);
    Picture8 before = picture, threaded = picture;
    zuzuviz_image image = picture.View(), threadedImage = threaded.View();
    ASSERT_EQ(zuzuviz_equalize(&image, 8, 8, 2.0, 1), ZUZUVIZ_OK);
    ASSERT_EQ(zuzuviz_equalize(&threadedImage, 8, 8, 2.0, 0), ZUZUVIZ_OK);
    EXPECT_EQ(picture.samples, threaded.samples);

    double spreadBefore = 0, spreadAfter = 0;
    int checked = 0;
    for (std::int32_t y = 0; y < 61; ++y) {
        for (std::int32_t x = 0; x < 97; ++x) {
            EXPECT_EQ(picture.At(x, y, 3), before.At(x, y, 3)) << "alpha";
            double in[3], out[3];
            for (int c = 0; c < 3; ++c) {
                in[c] = LinearOf(before.At(x, y, c));
                out[c] = LinearOf(picture.At(x, y, c));
            }
            const double yIn = 0.2126 * in[0] + 0.7152 * in[1] + 0.0722 * in[2];
            const double yOut = 0.2126 * out[0] + 0.7152 * out[1] + 0.0722 * out[2];
            spreadBefore += std::fabs(yIn - 0.2);
            spreadAfter += std::fabs(yOut - 0.2);
            // Colours kept: the linear channels keep their ratios where none is near the ends.
            const bool inside = std::all_of(out, out + 3, [](double v) { return v > 0.02 && v < 0.95; });
            if (inside) {
                ++checked;
                EXPECT_NEAR(out[0] / out[1], in[0] / in[1], 0.08 * in[0] / in[1]) << x << ", " << y;
                EXPECT_NEAR(out[2] / out[1], in[2] / in[1], 0.08 * in[2] / in[1]) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(checked, 97 * 61 / 2);
    EXPECT_GT(spreadAfter, 2 * spreadBefore);
}

TEST(ToolboxEqualize, DepthsLayoutsAndArguments) {
    // 16-bit samples of 8-bit times 257 give the 8-bit result within a
    // step on average: the lightness bins are 16 times finer, so a pixel
    // sharing its 8-bit bin with others gets its own place on the curve.
    const double tint[3] = {1.0, 0.9, 0.8};
    Picture8 narrow = CastPicture(tint, 5, 160, 120);
    Picture16 wide = Widened(narrow, ZUZUVIZ_RGB16);
    zuzuviz_image narrowImage = narrow.View(), wideImage = wide.View();
    ASSERT_EQ(zuzuviz_equalize(&narrowImage, 4, 3, 3.0, 1), ZUZUVIZ_OK);
    ASSERT_EQ(zuzuviz_equalize(&wideImage, 4, 3, 3.0, 1), ZUZUVIZ_OK);
    int worst = 0;
    double total = 0;
    for (std::size_t i = 0; i < narrow.samples.size(); ++i) {
        const int difference = std::abs(narrow.samples[i] - (wide.samples[i] + 128) / 257);
        worst = std::max(worst, difference);
        total += difference;
    }
    EXPECT_LE(total / narrow.samples.size(), 1.0);
    EXPECT_LE(worst, 16);

    Picture8 grey = RandomPicture8(33, 17, ZUZUVIZ_GREY8, 6, 100, 120), flat(9, 9, ZUZUVIZ_RGB8);
    flat.Fill([] { return std::uint8_t{60}; });
    zuzuviz_image greyImage = grey.View(), flatImage = flat.View();
    ASSERT_EQ(zuzuviz_equalize(&greyImage, 8, 8, 0.0, 1), ZUZUVIZ_OK);  // no limit; tiles cut to the height
    EXPECT_GT(*std::max_element(grey.samples.begin(), grey.samples.end()) -
                  *std::min_element(grey.samples.begin(), grey.samples.end()),
              100);
    ASSERT_EQ(zuzuviz_equalize(&flatImage, 8, 8, 2.0, 1), ZUZUVIZ_OK);
    EXPECT_TRUE(
        std::all_of(flat.samples.begin(), flat.samples.end(), [&](std::uint8_t v) { return v == flat.samples[0]; }));

    struct Bad {
        std::int32_t tilesX, tilesY;
        double clip;
        int threads;
        zuzuviz_status status;
    };
    const Bad bad[] = {{0, 8, 2, 1, ZUZUVIZ_ERR_EQUALIZE},
                       {8, 65, 2, 1, ZUZUVIZ_ERR_EQUALIZE},
                       {8, 8, -1, 1, ZUZUVIZ_ERR_EQUALIZE},
                       {8, 8, 1001, 1, ZUZUVIZ_ERR_EQUALIZE},
                       {8, 8, std::numeric_limits<double>::quiet_NaN(), 1, ZUZUVIZ_ERR_EQUALIZE},
                       {8, 8, 2, -1, ZUZUVIZ_ERR_THREADS}};
    const std::vector<std::uint8_t> kept = narrow.samples;
    for (const Bad& b : bad) {
        EXPECT_EQ(zuzuviz_equalize(&narrowImage, b.tilesX, b.tilesY, b.clip, b.threads), b.status);
    }
    EXPECT_EQ(narrow.samples, kept);
    EXPECT_EQ(zuzuviz_equalize(nullptr, 8, 8, 2, 1), ZUZUVIZ_ERR_NULL_ARGUMENT);
}

// The wide rows give the plain rows' bins and bytes, on every colour
// layout and tail, with tables of random entries (so that black pixels,
// channels past the top and every bin and curve offset come up).
TEST(ToolboxEqualize, TheWideRowsAreThePlainRows) {
    std::mt19937 random(8);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> linear(256), luminanceOfFine(255 * 16 + 1), curves(2 * 3 * 256);
    std::vector<std::uint16_t> binOf(65537), encoded(65537);
    for (float& v : linear) v = unit(random) < 0.3f ? 0.0f : unit(random);
    for (float& v : luminanceOfFine) v = unit(random);
    for (float& v : curves) v = 255.0f * unit(random);
    for (auto& v : binOf) v = static_cast<std::uint16_t>(random() % 256);
    for (auto& v : encoded) v = static_cast<std::uint16_t>(random() % 256);
    const toolbox_impl::EqualizeTables tables{linear.data(), binOf.data(), luminanceOfFine.data(), encoded.data()};
    struct Layout {
        zuzuviz_layout layout;
        tone::SampleLayout samples;
    };
    const Layout layouts[] = {{ZUZUVIZ_RGB8, {3, 0, 1, 2, -1}},
                              {ZUZUVIZ_BGR8, {3, 2, 1, 0, -1}},
                              {ZUZUVIZ_RGBA8, {4, 0, 1, 2, 3}},
                              {ZUZUVIZ_BGRA8, {4, 2, 1, 0, 3}}};
    bool wideRan = false;
    for (const Layout& layout : layouts) {
        for (const std::int32_t width : {1, 15, 16, 17, 50, 333}) {
            std::vector<std::int32_t> left(static_cast<std::size_t>(width)), right(left.size());
            std::vector<float> across(left.size());
            for (std::int32_t x = 0; x < width; ++x) {
                left[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(random() % 3) * 256;
                right[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(random() % 3) * 256;
                across[static_cast<std::size_t>(x)] = unit(random);
            }
            const toolbox_impl::EqualizeBlend blend{
                curves.data(), curves.data() + 3 * 256, unit(random), left.data(), right.data(), across.data()};
            const Picture8 source = RandomPicture8(width, 1, layout.layout, random());
            std::vector<std::uint16_t> plainBins(left.size()), wideBins(left.size());
            toolbox_impl::EqualizeBins(source.samples.data(), width, layout.samples, tables, plainBins.data());
            Picture8 plain = source, wide = source;
            toolbox_impl::EqualizeMapRow(plain.samples.data(), width, layout.samples, tables, blend);
            if (!toolbox_impl::EqualizeBinsWide(source.samples.data(), width, layout.samples, tables,
                                                wideBins.data())) {
                continue;
            }
            wideRan = true;
            ASSERT_TRUE(toolbox_impl::EqualizeMapRowWide(wide.samples.data(), width, layout.samples, tables, blend));
            EXPECT_EQ(wideBins, plainBins) << layout.layout << " " << width;
            EXPECT_EQ(wide.samples, plain.samples) << layout.layout << " " << width;
        }
    }
    if (!wideRan) GTEST_SKIP() << "no AVX-512 here: the wide rows were not tried";
}

TEST(ToolboxDefaults, PerChannelModeClipsATenthOfAPerCent) {
    EXPECT_EQ(zuzuviz_mode_default_options(ZUZUVIZ_PER_CHANNEL).clip_black, 0.1);
    EXPECT_EQ(zuzuviz_mode_default_options(ZUZUVIZ_PER_CHANNEL).clip_white, 0.1);
    EXPECT_EQ(zuzuviz_mode_default_options(ZUZUVIZ_COMBINED).clip_black, 0.5);
    EXPECT_EQ(zuzuviz_mode_default_options(ZUZUVIZ_LUMINANCE).mode, ZUZUVIZ_LUMINANCE);
    const zuzuviz_options defaults = zuzuviz_default_options();
    EXPECT_EQ(defaults.detect_borders, 0);
    EXPECT_EQ(defaults.white_balance, ZUZUVIZ_WHITE_BALANCE_NONE);
    EXPECT_EQ(defaults.auto_gamma, 0);
}

TEST(ToolboxCurveFiles, TheAutomaticOptionsGoThroughJson) {
    Picture8 picture = CastPicture(std::array<double, 3>{1.0, 0.9, 0.7}.data(), 8);
    zuzuviz_image image = picture.View();
    zuzuviz_options options = zuzuviz_default_options();
    options.detect_borders = 1;
    options.white_balance = ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH;
    options.auto_gamma = 1;
    CurvesPtr curves = Analysed(image, options);
    std::size_t length = 0;
    ASSERT_EQ(zuzuviz_curves_write(curves.get(), ZUZUVIZ_FORMAT_JSON, nullptr, 0, &length),
              ZUZUVIZ_ERR_BUFFER_TOO_SMALL);
    std::string text(length, '\0');
    ASSERT_EQ(zuzuviz_curves_write(curves.get(), ZUZUVIZ_FORMAT_JSON, text.data(), length, &length), ZUZUVIZ_OK);
    zuzuviz_status status;
    CurvesPtr read(zuzuviz_curves_read(text.data(), text.size(), ZUZUVIZ_FORMAT_JSON, nullptr, &status));
    ASSERT_EQ(status, ZUZUVIZ_OK) << text.substr(0, 400);
    zuzuviz_options back = zuzuviz_default_options();
    zuzuviz_curves_options(read.get(), &back);
    EXPECT_EQ(back.detect_borders, 1);
    EXPECT_EQ(back.white_balance, ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH);
    EXPECT_EQ(back.auto_gamma, 0);  // recorded as the gamma it chose
    EXPECT_EQ(CurveTable(read.get(), 2), CurveTable(curves.get(), 2));
}

// The 8-bit luminance loop reads small tables; it must give the plain
// loop's bytes, casts and clipping included.
// Curve tables of the kinds the loop meets: a stretch between two points,
// a stretch with a strong gamma, and random values (which put pixels on
// every road at once: grey at the target, clamped channels, bounded moves
// with nearly equal spreads).
std::vector<std::uint16_t> LuminanceTable(int kind, std::mt19937& random) {
    std::vector<std::uint16_t> table(65536);
    const double low = std::uniform_int_distribution<int>(0, 60)(random) * 257.0;
    const double high = std::uniform_int_distribution<int>(180, 255)(random) * 257.0;
    std::uniform_int_distribution<int> any(0, 65535);
    for (int v = 0; v < 65536; ++v) {
        const double t = std::clamp((v - low) / (high - low), 0.0, 1.0);
        const double value = kind == 0 ? t * 65535.0 : (kind == 1 ? std::pow(t, 0.4) * 65535.0 : any(random));
        table[static_cast<std::size_t>(v)] = static_cast<std::uint16_t>(value);
    }
    return table;
}

// Each fast form gives the plain loop's bytes, on every colour layout, on
// widths that end in each kind of tail, on every kind of table.
TEST(ToolboxLuminancePass, EveryFastFormIsThePlainLoop) {
    struct Layout {
        zuzuviz_layout layout;
        tone::SampleLayout samples;
    };
    const Layout layouts[] = {{ZUZUVIZ_RGB8, {3, 0, 1, 2, -1}},
                              {ZUZUVIZ_BGR8, {3, 2, 1, 0, -1}},
                              {ZUZUVIZ_RGBA8, {4, 0, 1, 2, 3}},
                              {ZUZUVIZ_BGRA8, {4, 2, 1, 0, 3}}};
    const std::int32_t widths[] = {1, 15, 16, 17, 31, 32, 33, 48, 100, 517};
    std::mt19937 random(21);
    bool wideRan = false;
    for (int kind = 0; kind < 3; ++kind) {
        for (const Layout& layout : layouts) {
            std::vector<std::uint16_t> tables[4];
            for (auto& table : tables) table = LuminanceTable(kind, random);
            const toolbox_impl::LuminanceCurves curves{
                {tables[0].data(), tables[1].data(), tables[2].data()}, tables[3].data(), 100.0};
            for (const std::int32_t width : widths) {
                const Picture8 source = RandomPicture8(width, 7, layout.layout, random(), 0, 255, 5);
                const auto rows = [](Picture8& p) {
                    return tone::SampleRows<std::uint8_t>{p.samples.data(), p.rowSamples, p.width, p.height};
                };
                Picture8 plain = source;
                toolbox_impl::MapLuminanceReference(rows(plain), layout.samples, curves);
                Picture8 chosen = source, tabled = source, quick = source, exact = source;
                toolbox_impl::MapLuminance(rows(chosen), layout.samples, curves);
                toolbox_impl::MapLuminanceByTables(rows(tabled), layout.samples, curves);
                EXPECT_EQ(chosen.samples, plain.samples) << kind << " " << layout.layout << " " << width;
                EXPECT_EQ(tabled.samples, plain.samples) << kind << " " << layout.layout << " " << width;
                if (toolbox_impl::MapLuminanceWide(rows(quick), layout.samples, curves)) {
                    wideRan = true;
                    toolbox_impl::MapLuminanceWide(rows(exact), layout.samples, curves,
                                                   toolbox_impl::LuminanceSteps::kExactOnly);
                    EXPECT_EQ(quick.samples, plain.samples) << kind << " " << layout.layout << " " << width;
                    EXPECT_EQ(exact.samples, plain.samples) << kind << " " << layout.layout << " " << width;
                }
            }
        }
    }
    if (!wideRan) GTEST_SKIP() << "no AVX-512 here: the wide form was not tried";
}

// The single-precision steps vouch for a byte only well away from a
// rounding edge: on a million random pixels of each kind of table (many of
// them bounded, thousands near an edge) the wide form still gives every
// byte of the plain loop.
TEST(ToolboxLuminancePass, TheWideFormHoldsOnAMillionPixels) {
    std::mt19937 random(5);
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<std::uint16_t> tables[4];
        for (auto& table : tables) table = LuminanceTable(kind, random);
        const toolbox_impl::LuminanceCurves curves{
            {tables[0].data(), tables[1].data(), tables[2].data()}, tables[3].data(), 100.0};
        Picture8 wide = RandomPicture8(1024, 1024, ZUZUVIZ_RGB8, random(), 20, 235);
        Picture8 plain = wide;
        const tone::SampleLayout layout;
        if (!toolbox_impl::MapLuminanceWide(
                tone::SampleRows<std::uint8_t>{wide.samples.data(), wide.rowSamples, 1024, 1024}, layout, curves)) {
            GTEST_SKIP() << "no AVX-512 here";
        }
        toolbox_impl::MapLuminanceReference(
            tone::SampleRows<std::uint8_t>{plain.samples.data(), plain.rowSamples, 1024, 1024}, layout, curves);
        EXPECT_TRUE(wide.samples == plain.samples) << kind;
    }
}

}  // namespace
}  // namespace zuzuviz::testing
