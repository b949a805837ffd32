// The toolbox's own rules: argument refusals, thread independence, the
// 8- and 16-bit roads agreeing, each option's effect, histograms and
// statistics.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zuzuviz/toolbox.h>
#include <zuzuviz/toolbox.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dib_fixtures.h"
#include "tests/toolbox_fixtures.h"
#include "tone/tone_levels.h"
#include "image/dib_image.h"
#include "toolbox/pass_threads.h"

namespace zuzuviz::testing {
namespace {

using CurvesPtr = std::unique_ptr<zuzuviz_curves, CurvesFree>;
using HistogramPtr = std::unique_ptr<zuzuviz_histogram, HistogramFree>;

CurvesPtr AnalyseOrFail(const zuzuviz_image& image, const zuzuviz_options& options) {
    zuzuviz_status status = ZUZUVIZ_ERR_INTERNAL;
    CurvesPtr curves(zuzuviz_analyse(&image, &options, &status));
    EXPECT_EQ(status, ZUZUVIZ_OK) << zuzuviz_status_text(status);
    return curves;
}

TEST(ToolboxArguments, EveryBadArgumentIsRefusedWithItsStatusAndTouchesNothing) {
    Picture8 picture = RandomPicture8(8, 6, ZUZUVIZ_BGR8, 3, 40, 200);
    const std::vector<std::uint8_t> before = picture.samples;
    alignas(2) std::uint8_t wideBytes[64] = {};
    const std::uint8_t mask[48] = {};
    using Change = std::function<void(zuzuviz_image&, zuzuviz_options&)>;
    struct Case {
        const char* name;
        Change change;
        zuzuviz_status expected;
    };
    const Case cases[] = {
        {"null pixels", [](zuzuviz_image& i, zuzuviz_options&) { i.pixels = nullptr; }, ZUZUVIZ_ERR_NULL_ARGUMENT},
        {"width 0", [](zuzuviz_image& i, zuzuviz_options&) { i.width = 0; }, ZUZUVIZ_ERR_SIZE},
        {"height -1", [](zuzuviz_image& i, zuzuviz_options&) { i.height = -1; }, ZUZUVIZ_ERR_SIZE},
        {"stride one byte short", [](zuzuviz_image& i, zuzuviz_options&) { i.stride = 23; }, ZUZUVIZ_ERR_STRIDE},
        {"negative stride short", [](zuzuviz_image& i, zuzuviz_options&) { i.stride = -23; }, ZUZUVIZ_ERR_STRIDE},
        {"stride 0", [](zuzuviz_image& i, zuzuviz_options&) { i.stride = 0; }, ZUZUVIZ_ERR_STRIDE},
        {"layout too wide for the stride", [](zuzuviz_image& i, zuzuviz_options&) { i.layout = ZUZUVIZ_RGBA8; },
         ZUZUVIZ_ERR_STRIDE},
        {"unknown layout", [](zuzuviz_image& i, zuzuviz_options&) { i.layout = static_cast<zuzuviz_layout>(12); },
         ZUZUVIZ_ERR_LAYOUT},
        {"most negative stride",
         [](zuzuviz_image& i, zuzuviz_options&) { i.stride = std::numeric_limits<std::ptrdiff_t>::min(); },
         ZUZUVIZ_ERR_TOO_LARGE},
        {"rows past the address space",
         [](zuzuviz_image& i, zuzuviz_options&) { i.stride = std::numeric_limits<std::ptrdiff_t>::max() / 4; },
         ZUZUVIZ_ERR_TOO_LARGE},
        {"16-bit samples at an odd address",
         [&](zuzuviz_image& i, zuzuviz_options&) {
             i = zuzuviz_image{wideBytes + 1, 2, 2, 12, ZUZUVIZ_RGB16};
         },
         ZUZUVIZ_ERR_ALIGNMENT},
        {"16-bit odd stride",
         [&](zuzuviz_image& i, zuzuviz_options&) {
             i = zuzuviz_image{wideBytes, 2, 2, 13, ZUZUVIZ_RGB16};
         },
         ZUZUVIZ_ERR_ALIGNMENT},
        {"mode 3", [](zuzuviz_image&, zuzuviz_options& o) { o.mode = static_cast<zuzuviz_mode>(3); }, ZUZUVIZ_ERR_MODE},
        {"clip -0.001", [](zuzuviz_image&, zuzuviz_options& o) { o.clip_black = -0.001; }, ZUZUVIZ_ERR_CLIP},
        {"clip 50.001", [](zuzuviz_image&, zuzuviz_options& o) { o.clip_white = 50.001; }, ZUZUVIZ_ERR_CLIP},
        {"clip off the 0.001 grid", [](zuzuviz_image&, zuzuviz_options& o) { o.clip_black = 0.0005; },
         ZUZUVIZ_ERR_CLIP},
        {"clip NaN", [](zuzuviz_image&, zuzuviz_options& o) { o.clip_white = std::nan(""); }, ZUZUVIZ_ERR_CLIP},
        {"output black -1", [](zuzuviz_image&, zuzuviz_options& o) { o.output_black = -1; }, ZUZUVIZ_ERR_OUTPUT_LEVELS},
        {"output white 256", [](zuzuviz_image&, zuzuviz_options& o) { o.output_white = 256; },
         ZUZUVIZ_ERR_OUTPUT_LEVELS},
        {"gamma 0.005", [](zuzuviz_image&, zuzuviz_options& o) { o.gamma = 0.005; }, ZUZUVIZ_ERR_GAMMA},
        {"gamma -1", [](zuzuviz_image&, zuzuviz_options& o) { o.gamma = -1; }, ZUZUVIZ_ERR_GAMMA},
        {"gamma infinite", [](zuzuviz_image&, zuzuviz_options& o) { o.gamma = HUGE_VAL; }, ZUZUVIZ_ERR_GAMMA},
        {"midtone 100.5", [](zuzuviz_image&, zuzuviz_options& o) { o.midtone = 100.5; }, ZUZUVIZ_ERR_MIDTONE},
        {"gamma with a midtone",
         [](zuzuviz_image&, zuzuviz_options& o) {
             o.gamma = 2;
             o.midtone = 40;
         },
         ZUZUVIZ_ERR_SHAPE_CONFLICT},
        {"strength 100.1", [](zuzuviz_image&, zuzuviz_options& o) { o.strength = 100.1; }, ZUZUVIZ_ERR_STRENGTH},
        {"strength -1", [](zuzuviz_image&, zuzuviz_options& o) { o.strength = -1; }, ZUZUVIZ_ERR_STRENGTH},
        {"region past the right edge",
         [](zuzuviz_image&, zuzuviz_options& o) {
             o.region = zuzuviz_rect{5, 0, 4, 2};
         },
         ZUZUVIZ_ERR_REGION},
        {"region past the bottom",
         [](zuzuviz_image&, zuzuviz_options& o) {
             o.region = zuzuviz_rect{0, 5, 1, 2};
         },
         ZUZUVIZ_ERR_REGION},
        {"region of no width",
         [](zuzuviz_image&, zuzuviz_options& o) {
             o.region = zuzuviz_rect{1, 1, 0, 2};
         },
         ZUZUVIZ_ERR_REGION},
        {"region at a negative x",
         [](zuzuviz_image&, zuzuviz_options& o) {
             o.region = zuzuviz_rect{-1, 0, 2, 2};
         },
         ZUZUVIZ_ERR_REGION},
        {"mask stride short of the width",
         [&](zuzuviz_image&, zuzuviz_options& o) {
             o.mask = mask;
             o.mask_stride = 7;
         },
         ZUZUVIZ_ERR_MASK},
        {"threads -1", [](zuzuviz_image&, zuzuviz_options& o) { o.threads = -1; }, ZUZUVIZ_ERR_THREADS},
        {"threads 257", [](zuzuviz_image&, zuzuviz_options& o) { o.threads = 257; }, ZUZUVIZ_ERR_THREADS},
        {"struct_size unset", [](zuzuviz_image&, zuzuviz_options& o) { o.struct_size = 0; }, ZUZUVIZ_ERR_OPTIONS_SIZE},
        {"struct_size short of the first release's",
         [](zuzuviz_image&, zuzuviz_options& o) { o.struct_size = offsetof(zuzuviz_options, threads) + 3; },
         ZUZUVIZ_ERR_OPTIONS_SIZE},
        {"struct_size past the limit",
         [](zuzuviz_image&, zuzuviz_options& o) { o.struct_size = ZUZUVIZ_OPTIONS_MAX_SIZE + 1; },
         ZUZUVIZ_ERR_OPTIONS_SIZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zuzuviz_image image = picture.View();
        zuzuviz_options options = zuzuviz_default_options();
        c.change(image, options);
        EXPECT_EQ(zuzuviz_enhance(&image, &options), c.expected);
        zuzuviz_status status = ZUZUVIZ_OK;
        EXPECT_EQ(zuzuviz_analyse(&image, &options, &status), nullptr);
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(picture.samples, before);
    }
}

TEST(ToolboxArguments, NullsDepthsAndIndicesAreRefused) {
    Picture8 picture = RandomPicture8(4, 4, ZUZUVIZ_RGB8, 5);
    zuzuviz_image image = picture.View();
    Picture16 wide(4, 4, ZUZUVIZ_RGB16);
    zuzuviz_image wideImage = wide.View();
    zuzuviz_status status = ZUZUVIZ_OK;
    const zuzuviz_options defaults = zuzuviz_default_options();
    CurvesPtr curves = AnalyseOrFail(image, defaults);
    HistogramPtr histogram(zuzuviz_histogram_new(8, &status));
    const std::uint64_t counts[256] = {1};
    const std::uint64_t more[256] = {2};
    const zuzuviz_levels reversed[3] = {{200, 100, 1, 0, 255}, {0, 255, 1, 0, 255}, {0, 255, 1, 0, 255}};
    const zuzuviz_levels flatGamma[3] = {{0, 255, 0, 0, 255}, {0, 255, 1, 0, 255}, {0, 255, 1, 0, 255}};
    std::int32_t black = 0, white = 0;
    zuzuviz_tone_stats stats;
    size_t length = 0;
    struct Case {
        const char* name;
        std::function<zuzuviz_status()> call;
        zuzuviz_status expected;
    };
    const Case cases[] = {
        {"enhance null", [&] { return zuzuviz_enhance(nullptr, &defaults); }, ZUZUVIZ_ERR_NULL_ARGUMENT},
        {"apply null curves", [&] { return zuzuviz_apply(&image, nullptr, 1); }, ZUZUVIZ_ERR_NULL_ARGUMENT},
        {"apply 8-bit curves to 16 bits", [&] { return zuzuviz_apply(&wideImage, curves.get(), 1); },
         ZUZUVIZ_ERR_DEPTH_MISMATCH},
        {"apply on -2 threads", [&] { return zuzuviz_apply(&image, curves.get(), -2); }, ZUZUVIZ_ERR_THREADS},
        {"count 16 bits into 8", [&] { return zuzuviz_histogram_count(histogram.get(), &wideImage, nullptr); },
         ZUZUVIZ_ERR_DEPTH_MISMATCH},
        {"histogram of 12 bits",
         [&] {
             zuzuviz_histogram_new(12, &status);
             return status;
         },
         ZUZUVIZ_ERR_BITS},
        {"counts of unequal totals",
         [&] {
             zuzuviz_histogram_from_counts(counts, counts, more, 256, &status);
             return status;
         },
         ZUZUVIZ_ERR_HISTOGRAM},
        {"counts of 100 levels",
         [&] {
             zuzuviz_histogram_from_counts(counts, counts, counts, 100, &status);
             return status;
         },
         ZUZUVIZ_ERR_HISTOGRAM},
        {"levels black above white",
         [&] {
             zuzuviz_levels_curves(8, reversed, &status);
             return status;
         },
         ZUZUVIZ_ERR_LEVELS},
        {"levels gamma 0",
         [&] {
             zuzuviz_levels_curves(16, flatGamma, &status);
             return status;
         },
         ZUZUVIZ_ERR_GAMMA},
        {"levels of 7 bits",
         [&] {
             zuzuviz_levels_curves(7, flatGamma, &status);
             return status;
         },
         ZUZUVIZ_ERR_BITS},
        {"auto midtones target 101",
         [&] {
             zuzuviz_auto_midtone_curves(histogram.get(), 101, &status);
             return status;
         },
         ZUZUVIZ_ERR_MIDTONE},
        {"points of channel 4", [&] { return zuzuviz_curves_points(curves.get(), 4, &black, &white); },
         ZUZUVIZ_ERR_CHANNEL},
        {"stats at level 0", [&] { return zuzuviz_histogram_stats(histogram.get(), 0, &stats); }, ZUZUVIZ_ERR_LEVELS},
        {"stats at level 21", [&] { return zuzuviz_histogram_stats(histogram.get(), 21, &stats); }, ZUZUVIZ_ERR_LEVELS},
        {"write without a length",
         [&] { return zuzuviz_curves_write(curves.get(), ZUZUVIZ_FORMAT_JSON, nullptr, 0, nullptr); },
         ZUZUVIZ_ERR_NULL_ARGUMENT},
        {"write in format 9",
         [&] { return zuzuviz_curves_write(curves.get(), static_cast<zuzuviz_curve_format>(9), nullptr, 0, &length); },
         ZUZUVIZ_ERR_FORMAT},
        {"init null options", [&] { return zuzuviz_init_options(nullptr, sizeof(zuzuviz_options)); },
         ZUZUVIZ_ERR_NULL_ARGUMENT},
        {"init 8 bytes",
         [&] {
             zuzuviz_options o = zuzuviz_default_options();
             return zuzuviz_init_options(&o, 8);
         },
         ZUZUVIZ_ERR_OPTIONS_SIZE},
        {"check options of no size",
         [&] {
             zuzuviz_options o = zuzuviz_default_options();
             o.struct_size = 0;
             return zuzuviz_check_options(&o);
         },
         ZUZUVIZ_ERR_OPTIONS_SIZE},
        {"recorded options into no size",
         [&] {
             zuzuviz_options o = zuzuviz_default_options();
             o.struct_size = 0;
             return zuzuviz_curves_options(curves.get(), &o);
         },
         ZUZUVIZ_ERR_OPTIONS_SIZE},
        {"write into too little",
         [&] {
             char small[8];
             return zuzuviz_curves_write(curves.get(), ZUZUVIZ_FORMAT_CUBE, small, sizeof small, &length);
         },
         ZUZUVIZ_ERR_BUFFER_TOO_SMALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
    }
    EXPECT_EQ(zuzuviz_curves_table16(curves.get(), 0), nullptr);
    EXPECT_EQ(zuzuviz_curves_table8(curves.get(), 3), nullptr);  // no combined table outside luminance
    EXPECT_EQ(zuzuviz_histogram_counts(histogram.get(), 4), nullptr);
}

TEST(ToolboxArguments, EveryStatusHasItsOwnText) {
    std::set<std::string> texts;
    for (int s = ZUZUVIZ_OK; s <= ZUZUVIZ_ERR_INTERNAL; ++s) {
        const std::string text = zuzuviz_status_text(static_cast<zuzuviz_status>(s));
        EXPECT_NE(text, "unknown status") << s;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size_t(ZUZUVIZ_ERR_INTERNAL + 1));
    EXPECT_STREQ(zuzuviz_status_text(static_cast<zuzuviz_status>(1000)), "unknown status");
}

// Options that exercise every step of a curve and of counting.
std::vector<std::pair<const char*, zuzuviz_options>> OptionSets() {
    std::vector<std::pair<const char*, zuzuviz_options>> sets;
    zuzuviz_options o = zuzuviz_default_options();
    sets.emplace_back("defaults", o);
    o.mode = ZUZUVIZ_PER_CHANNEL;
    o.clip_black = 0.3;
    o.clip_white = 1.7;
    sets.emplace_back("per channel, 0.3 / 1.7", o);
    o.gamma = 1.6;
    o.output_black = 20;
    o.output_white = 230;
    sets.emplace_back("gamma and output levels", o);
    o = zuzuviz_default_options();
    o.midtone = 30;
    o.strength = 60;
    sets.emplace_back("midtone 30, strength 60", o);
    o = zuzuviz_default_options();
    o.mode = ZUZUVIZ_LUMINANCE;
    o.clip_black = o.clip_white = 2;
    sets.emplace_back("luminance", o);
    o.output_black = 250;
    o.output_white = 5;
    o.strength = 75;
    sets.emplace_back("luminance inverted, strength 75", o);
    return sets;
}

// Small pictures in as many stripes as the threads asked for, while a test
// runs: the striped roads are the ones under test.
struct EveryPictureStriped {
    EveryPictureStriped() { zuzuviz::toolbox_impl::SetPixelsPerThreadForTests(1); }
    ~EveryPictureStriped() { zuzuviz::toolbox_impl::SetPixelsPerThreadForTests(0); }
};

TEST(ToolboxThreads, TheBytesDoNotDependOnTheThreadCount) {
    const EveryPictureStriped striped;
    // Tall enough for every stripe to have rows; alpha 0 and a mask in play.
    Picture8 source = RandomPicture8(61, 97, ZUZUVIZ_BGRA8, 17, 0, 255, 3);
    for (std::int32_t y = 0; y < source.height; ++y) source.At(y % source.width, y, 3) = 0;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(source.width) * source.height);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = i % 5 != 0;
    const Picture16 wideSource = Widened(source, ZUZUVIZ_BGRA16);
    for (auto [name, options] : OptionSets()) {
        options.mask = mask.data();
        std::vector<std::uint8_t> first;
        std::vector<std::uint16_t> wideFirst;
        for (const int threads : {1, 2, 3, 7, 0}) {
            SCOPED_TRACE(::testing::Message() << name << ", " << threads << " threads");
            options.threads = threads;
            Picture8 picture = source;
            zuzuviz_image image = picture.View(true);
            ASSERT_EQ(zuzuviz_enhance(&image, &options), ZUZUVIZ_OK);
            Picture16 wide = wideSource;
            zuzuviz_image wideImage = wide.View();
            ASSERT_EQ(zuzuviz_enhance(&wideImage, &options), ZUZUVIZ_OK);
            if (first.empty()) {
                first = picture.samples;
                wideFirst = wide.samples;
                EXPECT_NE(first, source.samples);
            } else {
                EXPECT_EQ(picture.samples, first);
                EXPECT_EQ(wide.samples, wideFirst);
            }
        }
    }
}

// The threads a call leaves parked are not in a child of fork(): there the
// toolbox starts its own, and the bytes are those of the parent.
TEST(ToolboxThreads, AChildOfForkGivesTheBytesOfItsParent) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer ends a child that starts threads after a fork";
#endif
    const EveryPictureStriped striped;
    const Picture8 source = RandomPicture8(40, 64, ZUZUVIZ_RGB8, 5, 40, 200);
    zuzuviz_options options = zuzuviz_default_options();
    options.threads = 4;
    Picture8 parent = source;
    zuzuviz_image image = parent.View();
    ASSERT_EQ(zuzuviz_enhance(&image, &options), ZUZUVIZ_OK);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        alarm(20);  // a child waiting on threads it does not have ends here
        Picture8 again = source;
        zuzuviz_image view = again.View();
        const bool same = zuzuviz_enhance(&view, &options) == ZUZUVIZ_OK && again.samples == parent.samples;
        _exit(same ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child hung or crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's bytes differ";
}

// Waking threads costs more than a small picture's passes: on every core,
// a thumbnail runs on the caller alone and a picture of two megapixels on
// two threads or more.  Counted in a child of fork(), which starts with no
// parked workers.
TEST(ToolboxThreads, SmallPicturesWakeNoThreadAndLargeOnesDo) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer ends a child that starts threads after a fork";
#endif
    const auto threadsAfter = [](std::int32_t width, std::int32_t height) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(120);  // memcheck takes its time over two megapixels
            Picture8 picture = RandomPicture8(width, height, ZUZUVIZ_RGB8, 5, 40, 200);
            zuzuviz_image image = picture.View();
            zuzuviz_options options = zuzuviz_default_options();
            options.threads = 0;
            if (zuzuviz_enhance(&image, &options) != ZUZUVIZ_OK) _exit(255);
            std::size_t tasks = 0;
            for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) tasks += entry.exists();
            _exit(static_cast<int>(std::min<std::size_t>(tasks, 254)));
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(threadsAfter(320, 240), 1);
    EXPECT_EQ(threadsAfter(1000, 1000), 1);
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(threadsAfter(1536, 1366), 1);
    }
}

// Which curve rewrites each sample of a pixel (-1: none, as for alpha).
std::vector<int> CurveOfEachSample(zuzuviz_layout layout) {
    switch (layout) {
        case ZUZUVIZ_RGB16:
            return {0, 1, 2};
        case ZUZUVIZ_BGR16:
            return {2, 1, 0};
        case ZUZUVIZ_RGBA16:
            return {0, 1, 2, -1};
        case ZUZUVIZ_BGRA16:
            return {2, 1, 0, -1};
        case ZUZUVIZ_GREY16:
            return {0};
        default:
            return {0, -1};
    }
}

// Pictures large enough for the wide roads, whose stretches may be computed
// instead of looked up: every sample must still be its curve's table entry,
// through ramps (the stretches), through tables (with a gamma) and with the
// curves of the combined stretch, on one thread and on all of them.
TEST(ToolboxDepths, LargeSixteenBitPicturesGetExactlyTheirCurvesTables) {
    std::mt19937 random(2027);
    std::normal_distribution<double> noise(0.0, 900.0);
    for (zuzuviz_layout layout :
         {ZUZUVIZ_RGB16, ZUZUVIZ_BGR16, ZUZUVIZ_RGBA16, ZUZUVIZ_BGRA16, ZUZUVIZ_GREY16, ZUZUVIZ_GREYA16}) {
        Picture16 source(701, 400, layout, 3);
        const int step = SamplesPerPixel(layout);
        for (std::size_t i = 0; i < source.samples.size(); ++i) {
            const double v = 20000 + 9000 * std::sin(double(i % 4096) * 0.002 + double(i % 3)) + noise(random);
            source.samples[i] = static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0));
        }
        zuzuviz_options stretch = zuzuviz_default_options();
        zuzuviz_options power = stretch;
        power.gamma = 1.4;
        zuzuviz_options combined = stretch;
        combined.mode = ZUZUVIZ_COMBINED;
        for (const zuzuviz_options& options : {stretch, power, combined}) {
            for (int threads : {1, 0}) {
                SCOPED_TRACE(::testing::Message() << "layout " << layout << ", gamma " << options.gamma << ", mode "
                                                  << options.mode << ", threads " << threads);
                Picture16 picture = source;
                zuzuviz_image image = picture.View(threads == 0);
                CurvesPtr curves = AnalyseOrFail(image, options);
                ASSERT_TRUE(curves);
                std::vector<std::uint16_t> tables[3];
                for (int c = 0; c < 3; ++c) tables[c] = CurveTable(curves.get(), c);
                Picture16 expected = source;
                const std::vector<int> curveOf = CurveOfEachSample(layout);
                for (std::int32_t y = 0; y < source.height; ++y) {
                    for (std::int32_t x = 0; x < source.width * step; ++x) {
                        const int c = curveOf[static_cast<std::size_t>(x % step)];
                        if (c >= 0) expected.Row(y)[x] = tables[c][expected.Row(y)[x]];
                    }
                }
                ASSERT_EQ(zuzuviz_apply(&image, curves.get(), threads), ZUZUVIZ_OK);
                ASSERT_TRUE(picture.samples == expected.samples);
            }
        }
    }
}

TEST(ToolboxDepths, SixteenBitSamplesOfEightBitTimes257GiveTheEightBitResultWithinOne) {
    for (const auto& [layout8, layout16] :
         {std::pair{ZUZUVIZ_RGB8, ZUZUVIZ_RGB16}, std::pair{ZUZUVIZ_BGRA8, ZUZUVIZ_BGRA16},
          std::pair{ZUZUVIZ_GREY8, ZUZUVIZ_GREY16}, std::pair{ZUZUVIZ_GREYA8, ZUZUVIZ_GREYA16}}) {
        const Picture8 source = RandomPicture8(45, 23, layout8, 29, 25, 215);
        for (const auto& [name, options] : OptionSets()) {
            SCOPED_TRACE(::testing::Message() << name << ", layout " << layout8);
            Picture8 narrow = source;
            Picture16 wide = Widened(source, layout16);
            zuzuviz_image narrowImage = narrow.View();
            zuzuviz_image wideImage = wide.View();
            CurvesPtr narrowCurves = AnalyseOrFail(narrowImage, options);
            CurvesPtr wideCurves = AnalyseOrFail(wideImage, options);
            for (int c = 0; c < 4; ++c) {
                std::int32_t b8, w8, b16, w16;
                ASSERT_EQ(zuzuviz_curves_points(narrowCurves.get(), c, &b8, &w8), ZUZUVIZ_OK);
                ASSERT_EQ(zuzuviz_curves_points(wideCurves.get(), c, &b16, &w16), ZUZUVIZ_OK);
                EXPECT_EQ(b16, b8 * 257) << "channel " << c;
                EXPECT_EQ(w16, w8 * 257) << "channel " << c;
            }
            ASSERT_EQ(zuzuviz_apply(&narrowImage, narrowCurves.get(), 1), ZUZUVIZ_OK);
            ASSERT_EQ(zuzuviz_apply(&wideImage, wideCurves.get(), 1), ZUZUVIZ_OK);
            int worst = 0;
            for (std::size_t i = 0; i < narrow.samples.size(); ++i) {
                const int back = static_cast<int>(std::lround(wide.samples[i] / 257.0));
                worst = std::max(worst, std::abs(back - narrow.samples[i]));
            }
            EXPECT_LE(worst, 1);
        }
    }
}

// A picture whose dark half is masked off, transparent, or outside the region.
TEST(ToolboxCounting, MaskRegionAndAlphaChooseWhichPixelsCount) {
    Picture8 picture(10, 4, ZUZUVIZ_RGBA8);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 10; ++x) {
            const std::uint8_t value = x < 5 ? std::uint8_t(10 + x) : std::uint8_t(100 + 10 * x);
            for (int s = 0; s < 3; ++s) picture.At(x, y, s) = value;
            picture.At(x, y, 3) = 255;
        }
    }
    zuzuviz_image image = picture.View();
    zuzuviz_options options = zuzuviz_default_options();
    options.clip_black = options.clip_white = 0;
    auto blackPoint = [&](const zuzuviz_options& o) {
        CurvesPtr curves = AnalyseOrFail(image, o);
        std::int32_t black = -1, white = -1;
        zuzuviz_curves_points(curves.get(), 0, &black, &white);
        return black;
    };
    EXPECT_EQ(blackPoint(options), 10);

    std::vector<std::uint8_t> mask(40, 0);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = (i % 10) >= 5 ? 255 : 0;
    zuzuviz_options masked = options;
    masked.mask = mask.data();
    EXPECT_EQ(blackPoint(masked), 150);

    zuzuviz_options region = options;
    region.region = zuzuviz_rect{6, 1, 4, 2};
    EXPECT_EQ(blackPoint(region), 160);

    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 5; ++x) picture.At(x, y, 3) = 0;
    }
    EXPECT_EQ(blackPoint(options), 150);
    zuzuviz_options all = options;
    all.count_transparent = 1;
    EXPECT_EQ(blackPoint(all), 10);

    // Nothing to stretch, one rule for whatever left one value: the opaque
    // pixels, the mask, or nothing counted at all.  The picture is untouched.
    for (std::int32_t x = 0; x < 10; ++x) picture.At(x, 0, 3) = x == 7 ? 255 : 0;
    for (std::int32_t y = 1; y < 4; ++y) {
        for (std::int32_t x = 0; x < 10; ++x) picture.At(x, y, 3) = 0;
    }
    std::vector<std::uint8_t> one(40, 0);
    one[3] = one[13] = 1;  // two pixels of the same grey
    zuzuviz_options oneMasked = options;
    oneMasked.mask = one.data();
    oneMasked.count_transparent = 1;
    std::vector<std::uint8_t> none(40, 0);
    zuzuviz_options noneMasked = options;
    noneMasked.mask = none.data();
    const std::vector<std::uint8_t> before = picture.samples;
    for (const zuzuviz_options& o : {options, oneMasked, noneMasked}) {
        zuzuviz_status status = ZUZUVIZ_OK;
        CurvesPtr curves(zuzuviz_analyse(&image, &o, &status));
        EXPECT_EQ(curves, nullptr);
        EXPECT_EQ(status, ZUZUVIZ_ERR_NOTHING_TO_STRETCH);
        EXPECT_EQ(zuzuviz_enhance(&image, &o), ZUZUVIZ_ERR_NOTHING_TO_STRETCH);
        EXPECT_EQ(picture.samples, before);
    }
    EXPECT_STREQ(zuzuviz_status_text(ZUZUVIZ_ERR_NOTHING_TO_STRETCH), "all pixels have one value: nothing to stretch");
}

// Grey + alpha is grey whose transparent pixels are not counted: the
// same picture without its alpha, and without those pixels, gives the
// same grey samples; alpha is never written.
TEST(ToolboxCounting, GreyWithAlphaIsGreyLessItsTransparentPixels) {
    Picture8 withAlpha = RandomPicture8(23, 11, ZUZUVIZ_GREYA8, 5, 30, 220, 1);
    Picture8 opaque(23, 11, ZUZUVIZ_GREY8);
    std::vector<std::uint8_t> mask(23 * 11);
    for (std::int32_t y = 0; y < 11; ++y) {
        for (std::int32_t x = 0; x < 23; ++x) {
            const bool transparent = (x + y) % 4 == 0;
            withAlpha.At(x, y, 1) = transparent ? 0 : static_cast<std::uint8_t>(1 + x);
            opaque.At(x, y, 0) = withAlpha.At(x, y, 0);
            mask[static_cast<std::size_t>(y * 23 + x)] = transparent ? 0 : 1;
        }
    }
    for (zuzuviz_mode mode : {ZUZUVIZ_COMBINED, ZUZUVIZ_LUMINANCE}) {
        zuzuviz_options options = zuzuviz_default_options();
        options.mode = mode;
        options.clip_black = options.clip_white = 3;
        Picture8 picture = withAlpha;
        zuzuviz_image image = picture.View();
        ASSERT_EQ(zuzuviz_enhance(&image, &options), ZUZUVIZ_OK);
        Picture8 expected = opaque;
        zuzuviz_image expectedImage = expected.View();
        options.mask = mask.data();
        ASSERT_EQ(zuzuviz_enhance(&expectedImage, &options), ZUZUVIZ_OK);
        for (std::int32_t y = 0; y < 11; ++y) {
            for (std::int32_t x = 0; x < 23; ++x) {
                ASSERT_EQ(picture.At(x, y, 0), expected.At(x, y, 0)) << "mode " << mode << " at " << x << "," << y;
                ASSERT_EQ(picture.At(x, y, 1), withAlpha.At(x, y, 1));
            }
        }
    }
}

TEST(ToolboxCurves, EachStepOfTheCurveDoesWhatItSays) {
    // One grey ramp from 40 to 200: no clipping needed to find the points.
    Picture8 picture(161, 1, ZUZUVIZ_GREY8);
    for (std::int32_t x = 0; x < 161; ++x) picture.At(x, 0, 0) = static_cast<std::uint8_t>(40 + x);
    zuzuviz_image image = picture.View();
    zuzuviz_options options = zuzuviz_default_options();
    options.clip_black = options.clip_white = 0;
    const std::vector<std::uint16_t> plain = CurveTable(AnalyseOrFail(image, options).get(), 0);
    ASSERT_EQ(plain.size(), 256u);
    EXPECT_EQ(plain[40], 0);
    EXPECT_EQ(plain[120], 128);  // the midpoint
    EXPECT_EQ(plain[200], 255);

    zuzuviz_options gamma = options;
    gamma.gamma = 2;
    const std::vector<std::uint16_t> power = CurveTable(AnalyseOrFail(image, gamma).get(), 0);
    EXPECT_EQ(power[120], std::lround(255 * std::sqrt(0.5)));
    EXPECT_EQ(power[40], 0);
    EXPECT_EQ(power[200], 255);

    zuzuviz_options output = options;
    output.output_black = 16;
    output.output_white = 235;
    const std::vector<std::uint16_t> squeezed = CurveTable(AnalyseOrFail(image, output).get(), 0);
    EXPECT_EQ(squeezed[0], 16);
    EXPECT_EQ(squeezed[255], 235);
    EXPECT_EQ(squeezed[120], std::lround(16 + 128 * 219 / 255.0));

    zuzuviz_options half = options;
    half.strength = 50;
    const std::vector<std::uint16_t> blended = CurveTable(AnalyseOrFail(image, half).get(), 0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(blended[i], std::floor((i + plain[i]) / 2.0 + 0.5)) << i;

    zuzuviz_options none = options;
    none.strength = 0;
    EXPECT_EQ(zuzuviz_curves_is_identity(AnalyseOrFail(image, none).get()), 1);
}

TEST(ToolboxCurves, LuminanceModeKeepsBrightnessOnTheCombinedCurve) {
    // A blue cast on a nearly grey picture: per-channel points differ, the
    // combined curve sets brightness.  At 16 bits, where each pixel's
    // luminance must land within rounding of the combined curve at its old
    // luminance.
    Picture8 narrow = RandomPicture8(40, 30, ZUZUVIZ_RGB8, 41, 30, 170);
    for (std::int32_t y = 0; y < 30; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            const int grey = narrow.At(x, y, 0);
            for (int c = 0; c < 3; ++c) {
                const int tint = (narrow.At(x, y, c) % 7) - 3 + (c == 2 ? 60 : 0);
                narrow.At(x, y, c) = static_cast<std::uint8_t>(grey + tint);
            }
        }
    }
    Picture16 before = Widened(narrow, ZUZUVIZ_RGB16);
    Picture16 picture = before;
    zuzuviz_image image = picture.View();
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = ZUZUVIZ_LUMINANCE;
    CurvesPtr curves = AnalyseOrFail(image, options);
    const std::vector<std::uint16_t> combined = CurveTable(curves.get(), 3);
    ASSERT_EQ(combined.size(), 65536u);
    ASSERT_EQ(zuzuviz_apply(&image, curves.get(), 1), ZUZUVIZ_OK);
    auto luma = [](double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; };
    int saturated = 0;
    double sums[3] = {0, 0, 0};
    for (std::int32_t y = 0; y < 30; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            const double in = luma(before.At(x, y, 0), before.At(x, y, 1), before.At(x, y, 2));
            const double out = luma(picture.At(x, y, 0), picture.At(x, y, 1), picture.At(x, y, 2));
            for (int c = 0; c < 3; ++c) sums[c] += picture.At(x, y, c);
            if (picture.At(x, y, 0) == 65535 || picture.At(x, y, 1) == 65535 || picture.At(x, y, 2) == 65535) {
                ++saturated;
                continue;
            }
            // Within a step, or a little more where the colours were held in.
            ASSERT_NEAR(out, combined[static_cast<std::size_t>(std::lround(in))], 64.0) << x << ", " << y;
        }
    }
    EXPECT_LT(saturated, 60);
    // And the cast is gone: the blue mean comes down to the others'.
    EXPECT_LT(std::fabs(sums[2] - sums[0]) / 1200, 8.0 * 257);
}

// A dark, nearly neutral pixel in a picture whose blue reaches far lower
// than its red and green: the per-channel curves leave it blue alone, and
// scaling that up to the pixel's brightness made it (0, 0, 255).  Its
// colours may now spread at most 25 levels wider than the combined curve's.
TEST(ToolboxCurves, LuminanceModeKeepsANearlyNeutralPixelNearlyNeutral) {
    for (const int level : {5, 20}) {
        SCOPED_TRACE(level);
        Picture8 picture(64, 64, ZUZUVIZ_RGB8);
        std::uint32_t seed = 7;
        for (std::int32_t y = 0; y < 64; ++y) {
            for (std::int32_t x = 0; x < 64; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int t = static_cast<int>(seed >> 24) % 91;  // 0..90
                picture.At(x, y, 0) = static_cast<std::uint8_t>(90 + t);
                picture.At(x, y, 1) = static_cast<std::uint8_t>(88 + t * 92 / 90);
                picture.At(x, y, 2) = static_cast<std::uint8_t>(70 + t * 110 / 90);
            }
        }
        picture.At(0, 0, 0) = 85;
        picture.At(0, 0, 1) = 83;
        picture.At(0, 0, 2) = 84;
        zuzuviz_image image = picture.View();
        zuzuviz_options options = zuzuviz_default_options();
        options.mode = ZUZUVIZ_LUMINANCE;
        options.clip_black = options.clip_white = level * 0.1;
        ASSERT_EQ(zuzuviz_enhance(&image, &options), ZUZUVIZ_OK);
        const int r = picture.At(0, 0, 0), g = picture.At(0, 0, 1), b = picture.At(0, 0, 2);
        // The combined curve spreads the input's 2 levels by its slope, under 3.
        EXPECT_LE(std::max({r, g, b}) - std::min({r, g, b}), 25 + 3 * 2) << r << ", " << g << ", " << b;
        EXPECT_LT(b, 80);
    }
}

// A master over the channels' curves is the two tables one after the
// other; it keeps the points it goes over, and refuses what it cannot.
TEST(ToolboxCurves, MasterLevelsGoOverEachChannelsCurve) {
    const zuzuviz_levels channels[3] = {{45, 248, 1, 0, 255}, {30, 212, 1.2, 0, 255}, {12, 151, 1, 10, 255}};
    const zuzuviz_levels master{0, 246, 0.9, 0, 255};
    const zuzuviz_levels same{0, 255, 1, 0, 255};
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        zuzuviz_status status;
        CurvesPtr own(zuzuviz_levels_curves(bits, channels, &status));
        const zuzuviz_levels masters[3] = {master, master, master};
        CurvesPtr masterAlone(zuzuviz_levels_curves(bits, masters, &status));
        CurvesPtr layered(zuzuviz_curves_with_master(own.get(), &master, &status));
        ASSERT_EQ(status, ZUZUVIZ_OK);
        const std::vector<std::uint16_t> top = CurveTable(masterAlone.get(), 0);
        for (int c = 0; c < 3; ++c) {
            const std::vector<std::uint16_t> base = CurveTable(own.get(), c);
            const std::vector<std::uint16_t> both = CurveTable(layered.get(), c);
            for (std::size_t v = 0; v < base.size(); ++v) ASSERT_EQ(both[v], top[base[v]]) << c << ", " << v;
            std::int32_t b1, w1, b2, w2;
            zuzuviz_curves_points(own.get(), c, &b1, &w1);
            zuzuviz_curves_points(layered.get(), c, &b2, &w2);
            EXPECT_EQ(b2, b1);
            EXPECT_EQ(w2, w1);
        }
        if (bits == 8) {
            // The byte tables the 8-bit passes read follow.
            for (int v = 0; v < 256; ++v)
                ASSERT_EQ(zuzuviz_curves_table8(layered.get(), 1)[v], CurveTable(layered.get(), 1)[v]);
        }
        zuzuviz_levels kept{};
        EXPECT_EQ(zuzuviz_curves_master(own.get(), &kept), 0);
        ASSERT_EQ(zuzuviz_curves_master(layered.get(), &kept), 1);
        EXPECT_EQ(kept.input_white, 246);
        // An identity master changes no entry.
        CurvesPtr unchanged(zuzuviz_curves_with_master(own.get(), &same, &status));
        for (int c = 0; c < 3; ++c) EXPECT_EQ(CurveTable(unchanged.get(), c), CurveTable(own.get(), c));
    }

    Picture8 picture = RandomPicture8(12, 8, ZUZUVIZ_RGB8, 5, 20, 220);
    const zuzuviz_image image = picture.View();
    zuzuviz_options luminance = zuzuviz_default_options();
    luminance.mode = ZUZUVIZ_LUMINANCE;
    zuzuviz_status status;
    CurvesPtr curves(zuzuviz_analyse(&image, &luminance, &status));
    ASSERT_EQ(status, ZUZUVIZ_OK);
    EXPECT_EQ(zuzuviz_curves_with_master(curves.get(), &master, &status), nullptr);
    EXPECT_EQ(status, ZUZUVIZ_ERR_MODE);
    CurvesPtr own(zuzuviz_levels_curves(8, channels, &status));
    const zuzuviz_levels reversed{200, 100, 1, 0, 255};
    EXPECT_EQ(zuzuviz_curves_with_master(own.get(), &reversed, &status), nullptr);
    EXPECT_EQ(status, ZUZUVIZ_ERR_LEVELS);
    EXPECT_EQ(zuzuviz_curves_with_master(nullptr, &master, &status), nullptr);
    EXPECT_EQ(status, ZUZUVIZ_ERR_NULL_ARGUMENT);
}

TEST(ToolboxCurves, ExplicitLevelsAndAutoMidtones) {
    const zuzuviz_levels levels[3] = {{50, 200, 1, 0, 255}, {0, 255, 2, 0, 255}, {0, 255, 1, 255, 0}};
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        zuzuviz_status status;
        CurvesPtr curves(zuzuviz_levels_curves(bits, levels, &status));
        ASSERT_EQ(status, ZUZUVIZ_OK);
        const int scale = bits == 16 ? 257 : 1;
        const std::vector<std::uint16_t> red = CurveTable(curves.get(), 0);
        EXPECT_EQ(red[49 * scale], 0);
        EXPECT_EQ(red[125 * scale], 128 * scale - (bits == 16 ? 128 : 0));  // 75/150 of the top, rounded half up
        EXPECT_EQ(red[201 * scale], 255 * scale);
        EXPECT_EQ(CurveTable(curves.get(), 1)[64 * scale], std::lround(255 * scale * std::sqrt(64.0 / 255)));
        EXPECT_EQ(CurveTable(curves.get(), 2)[0], 255 * scale);
        std::int32_t black, white;
        zuzuviz_curves_points(curves.get(), 0, &black, &white);
        EXPECT_EQ(black, 50 * scale);
        EXPECT_EQ(white, 200 * scale);
    }
}

// Auto midtones: one power curve for the three channels, taking the
// combined median to the target within its bounds, and a low-key picture
// (a dark median under a bright end) left nearly alone.
TEST(ToolboxCurves, AutoMidtonesAreOneSmoothCurveThatSparesLowKeyPictures) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::uint64_t>> levels;  // level, pixels of that grey
        double target;
        double gamma;  // expected; 0: check the median lands on the target instead
    };
    const Case cases[] = {
        {"median 120 to 50 %", {{20, 10}, {120, 10}, {250, 10}}, 50, 0},
        {"median 100 to 25 %", {{60, 10}, {100, 10}, {210, 10}}, 25, 0},
        {"a very dark median stops at gamma 1.5", {{2, 10}, {6, 10}, {12, 10}}, 50, 1.5},
        {"a very bright median stops at gamma 0.67", {{250, 10}, {253, 10}, {254, 10}}, 50, 0.67},
        // A night sky: nine tenths near black, a few bright stars.
        {"night sky", {{8, 900}, {230, 100}}, 50, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> grey(256, 0);
        for (const auto& [level, pixels] : c.levels) grey[static_cast<std::size_t>(level)] += pixels;
        zuzuviz_status status;
        HistogramPtr histogram(zuzuviz_histogram_from_counts(grey.data(), grey.data(), grey.data(), 256, &status));
        ASSERT_EQ(status, ZUZUVIZ_OK);
        CurvesPtr curves(zuzuviz_auto_midtone_curves(histogram.get(), c.target, &status));
        ASSERT_EQ(status, ZUZUVIZ_OK);
        const std::vector<std::uint16_t> red = CurveTable(curves.get(), 0);
        EXPECT_EQ(CurveTable(curves.get(), 1), red);
        EXPECT_EQ(CurveTable(curves.get(), 2), red);
        for (std::size_t v = 1; v < red.size(); ++v) ASSERT_GE(red[v], red[v - 1]) << v;
        zuzuviz_options recorded = zuzuviz_default_options();
        zuzuviz_curves_options(curves.get(), &recorded);
        if (c.gamma != 0) {
            EXPECT_NEAR(recorded.gamma, c.gamma, 0.001);
        } else {
            const std::size_t median = static_cast<std::size_t>(c.levels[1].first);
            EXPECT_NEAR(red[median], c.target * 2.55, 1.0);
        }
    }
    HistogramPtr empty(zuzuviz_histogram_new(8, nullptr));
    zuzuviz_status status;
    EXPECT_EQ(CurvesPtr(zuzuviz_auto_midtone_curves(empty.get(), 50, &status)), nullptr);
    EXPECT_EQ(status, ZUZUVIZ_ERR_NOTHING_TO_STRETCH);
}

TEST(ToolboxHistogram, CountedOverSeveralPicturesSummedAndRebuiltFromArrays) {
    Picture8 top = RandomPicture8(13, 5, ZUZUVIZ_BGR8, 51);
    Picture8 bottom = RandomPicture8(13, 8, ZUZUVIZ_BGR8, 52);
    Picture8 both(13, 13, ZUZUVIZ_BGR8);
    std::copy(top.samples.begin(), top.samples.end(), both.samples.begin());
    std::copy(bottom.samples.begin(), bottom.samples.end(), both.samples.begin() + top.samples.size());
    zuzuviz_status status;
    HistogramPtr linked(zuzuviz_histogram_new(8, &status));
    HistogramPtr second(zuzuviz_histogram_new(8, &status));
    HistogramPtr whole(zuzuviz_histogram_new(8, &status));
    zuzuviz_image topImage = top.View(), bottomImage = bottom.View(), bothImage = both.View();
    ASSERT_EQ(zuzuviz_histogram_count(linked.get(), &topImage, nullptr), ZUZUVIZ_OK);
    ASSERT_EQ(zuzuviz_histogram_count(second.get(), &bottomImage, nullptr), ZUZUVIZ_OK);
    ASSERT_EQ(zuzuviz_histogram_add(linked.get(), second.get()), ZUZUVIZ_OK);
    ASSERT_EQ(zuzuviz_histogram_count(whole.get(), &bothImage, nullptr), ZUZUVIZ_OK);
    EXPECT_EQ(zuzuviz_histogram_pixels(linked.get()), 169u);
    HistogramPtr rebuilt(zuzuviz_histogram_from_counts(zuzuviz_histogram_counts(whole.get(), 0),
                                                       zuzuviz_histogram_counts(whole.get(), 1),
                                                       zuzuviz_histogram_counts(whole.get(), 2), 256, &status));
    ASSERT_EQ(status, ZUZUVIZ_OK);
    for (int c = 0; c < 4; ++c) {
        const std::uint64_t* a = zuzuviz_histogram_counts(linked.get(), c);
        const std::uint64_t* b = zuzuviz_histogram_counts(whole.get(), c);
        const std::uint64_t* r = zuzuviz_histogram_counts(rebuilt.get(), c);
        EXPECT_TRUE(std::equal(a, a + 256, b)) << c;
        EXPECT_TRUE(std::equal(r, r + 256, b)) << c;
    }
    const zuzuviz_options options = zuzuviz_default_options();
    CurvesPtr fromLinked(zuzuviz_curves_from_histogram(linked.get(), &options, &status));
    CurvesPtr fromWhole = AnalyseOrFail(bothImage, options);
    EXPECT_EQ(CurveTable(fromLinked.get(), 0), CurveTable(fromWhole.get(), 0));
}

TEST(ToolboxStatistics, FiguresAreToneLevelsOwnAtEightBitsAndOnTheFoldAtSixteen) {
    OwnedBlock dib(NewDib24(50, 46, [](int x, int y) {
        return Rgb{std::uint8_t(60 + x), std::uint8_t(x * y % 97 + 50), std::uint8_t(200 - y)};
    }));
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(dib.get()));
    ToneLevels levels;
    ASSERT_TRUE(levels.AccumulateHistogram(image, 0, 0, 0, 0, 1, 1));
    // The same pixels in toolbox form, from the DIB's counts.
    std::vector<std::uint64_t> counts[3];
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) counts[c].push_back(static_cast<std::uint64_t>(levels.counts[v][c]));
    }
    zuzuviz_status status;
    HistogramPtr histogram(
        zuzuviz_histogram_from_counts(counts[0].data(), counts[1].data(), counts[2].data(), 256, &status));
    // 16 bits: each level spread over its 256 sub-levels folds back to it.
    std::vector<std::uint64_t> wide[3];
    for (int c = 0; c < 3; ++c) {
        wide[c].assign(65536, 0);
        for (int v = 0; v < 256; ++v) wide[c][static_cast<std::size_t>(v) * 256 + (v * 7) % 256] = counts[c][v];
    }
    HistogramPtr wideHistogram(
        zuzuviz_histogram_from_counts(wide[0].data(), wide[1].data(), wide[2].data(), 65536, &status));
    for (zuzuviz_histogram* h : {histogram.get(), wideHistogram.get()}) {
        zuzuviz_tone_stats stats;
        ASSERT_EQ(zuzuviz_histogram_stats(h, 7, &stats), ZUZUVIZ_OK);
        const std::int32_t clip = static_cast<std::int32_t>(stats.clip_count);
        EXPECT_EQ(stats.pixels, levels.GetPixelCount());
        const Channel channels[4] = {Red, Green, Blue, Combined};
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(c);
            const std::int32_t entries = c == 3 ? clip * 3 : clip;
            EXPECT_EQ(stats.black_point[c], levels.FindLowLevel(entries, channels[c]));
            EXPECT_EQ(stats.white_point[c], levels.FindHighLevel(entries, channels[c]));
            EXPECT_EQ(stats.populated_levels[c], levels.CountPopulatedLevels(channels[c]));
            EXPECT_EQ(stats.midpoint[c], levels.midpoints[c]);
        }
        EXPECT_EQ(stats.lower_quintile[3], levels.GetLowerQuintileCombined());
        EXPECT_EQ(stats.upper_quintile[0], levels.GetUpperQuintileRed());
        EXPECT_EQ(stats.low_contrast, levels.IsLowContrast());
    }
    image.Detach();
}

TEST(ToolboxCppFace, OptionsCurvesAndErrorsThroughTheHeader) {
    Picture8 picture = RandomPicture8(9, 9, ZUZUVIZ_RGB8, 61, 50, 150);
    zuzuviz_image image = picture.View();
    toolbox::Options options;
    options.mode = ZUZUVIZ_PER_CHANNEL;
    options.clipBlack = 1.0;
    toolbox::Curves curves = toolbox::Analyse(image, options);
    ASSERT_NE(curves, nullptr);
    toolbox::Apply(image, *curves);
    options.strength = 300;
    try {
        toolbox::Enhance(image, options);
        ADD_FAILURE() << "strength 300 was taken";
    } catch (const toolbox::Error& error) {
        EXPECT_EQ(error.status(), ZUZUVIZ_ERR_STRENGTH);
    }
    options.strength = std::nullopt;
    options.whiteBalance = ZUZUVIZ_WHITE_BALANCE_AUTO;
    options.detectBorders = true;
    options.autoGamma = true;
    const zuzuviz_options c = options.ToC();
    EXPECT_EQ(c.white_balance, ZUZUVIZ_WHITE_BALANCE_AUTO);
    EXPECT_EQ(c.detect_borders, 1);
    EXPECT_EQ(c.auto_gamma, 1);
    EXPECT_EQ(toolbox::FindBorders(image, options).top, 0);
    toolbox::Equalize(image, 2, 2);
    EXPECT_THROW(toolbox::Equalize(image, 0, 2), toolbox::Error);
}

}  // namespace
}  // namespace zuzuviz::testing
