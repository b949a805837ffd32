// The tool's parts that stand on their own: argument forms, the tone
// operations against the exports and the parallel batch runner.
#include <gtest/gtest.h>

#include <zuzuviz/toolbox.h>
#include <zuzuviz/zuzuviz.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <sstream>
#include <thread>

#include "cli/batch/batch_runner.h"
#include "cli/batch/working_area.h"
#include "cli/enhance/contrast_triage.h"
#include "cli/enhance/enhance.h"
#include "cli/exit_status.h"
#include "cli/levels/levels.h"
#include "cli/midtones/midtones.h"
#include "cli/options/argument_forms.h"
#include "cli/options/css_colours.h"
#include "cli/serve/levels_recipe.h"
#include "cli/tone/tone_sheets.h"
#include "cli/tone/toolbox_picture.h"
#include "files/system.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {
namespace {

using namespace zuzuviz::cli;
using namespace zuzuviz::files;

// The tone operations run the toolbox on the picture where it lies; at a
// level's clips the bytes must be the exports' on the same picture as a
// 24-bit DIB, grey pictures standing for three equal channels (alpha,
// never 0 here, counts every pixel), on one thread or several.
struct ToneCase {
    const char* name;
    unsigned channels;
    int operation;  // 0 stretch, 1 stretch per channel, 2 midtones
    std::uint8_t midtones[3];
};

void PrintTo(const ToneCase& c, std::ostream* out) { *out << c.name; }

class ToneBytes : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneBytes, EqualTheExportsOnThe24BitForm) {
    const ToneCase& c = GetParam();
    constexpr int kWidth = 7;  // rows of 21 bytes: the DIB pads them, the picture does not
    constexpr int kHeight = 5;
    const auto colour = [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(60 + (x * 13 + y * 7) % 90),
                   static_cast<std::uint8_t>(70 + (x * 5 + y * 11) % 80),
                   static_cast<std::uint8_t>(50 + (x * 3 + y * 17) % 100)};
    };
    const bool grey = c.channels < 3;
    const unsigned colours = grey ? 1 : 3;
    codecs::Picture picture;
    FillSamples(picture, kWidth, kHeight, c.channels, 8,
                [&](std::uint32_t x, std::uint32_t y, unsigned s) -> std::uint32_t {
                    const Rgb rgb = colour(static_cast<int>(x), static_cast<int>(y));
                    if (s == colours) return 1 + 3 * x + 40 * y;  // alpha
                    return s == 0 ? rgb.red : s == 1 ? rgb.green : rgb.blue;
                });
    OwnedBlock dib(NewDib24(kWidth, kHeight, [&](int x, int stored) {
        const Rgb rgb = colour(x, kHeight - 1 - stored);
        return grey ? Rgb{rgb.red, rgb.red, rgb.red} : rgb;
    }));

    EnhanceResult exported = ZR_Ok;
    OperationResult ours;
    EnhanceSettings settings;
    settings.level = 7;
    settings.perChannel = c.operation == 1;
    JobContext context;
    context.threads = 3;
    switch (c.operation) {
        case 0:
            exported = ZREnhanceDIB(dib.get(), 7);
            ours = Enhance(picture, settings, context);
            break;
        case 1:
            exported = ZUZuvizEnhanceDIB(dib.get(), 7);
            ours = Enhance(picture, settings, context);
            break;
        default:
            exported = ZRAdjustMidtonesForDIB(dib.get(), c.midtones[0], c.midtones[1], c.midtones[2]);
            ours = AdjustMidtones(picture, c.midtones[0], c.midtones[1], c.midtones[2], context);
            break;
    }
    ASSERT_EQ(exported, ZR_Ok);
    GlobalUnlock(dib.get());
    ASSERT_FALSE(ours.error) << ours.error->reason;

    const bool unequal = c.midtones[0] != c.midtones[1] || c.midtones[1] != c.midtones[2];
    ASSERT_EQ(picture.ColourChannels(), grey && !(c.operation == 2 && unequal) ? 1u : 3u) << c.name;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(PictureAt(picture, x, y), PixelAt(dib.get(), x, kHeight - 1 - y))
                << c.name << " at " << x << "," << y;
            if (picture.HasAlpha()) {
                ASSERT_EQ(SampleAt(picture, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                   picture.ColourChannels()),
                          static_cast<std::uint32_t>(1 + 3 * x + 40 * y));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, ToneBytes,
                         ::testing::Values(ToneCase{"rgb stretch", 3, 0, {}}, ToneCase{"rgb per channel", 3, 1, {}},
                                           ToneCase{"rgb midtones", 3, 2, {30, 50, 70}},
                                           ToneCase{"rgba stretch", 4, 0, {}}, ToneCase{"grey stretch", 1, 0, {}},
                                           ToneCase{"grey per channel", 1, 1, {}},
                                           ToneCase{"grey midtones", 1, 2, {40, 40, 40}},
                                           ToneCase{"grey unequal midtones", 1, 2, {30, 50, 70}},
                                           ToneCase{"grey alpha stretch", 2, 0, {}}));

// What the stretch refuses, and what it does with channels that have no
// range: it leaves them as they are and says so.
TEST(ToneOperations, NothingToStretchIsRefusedAndFlatChannelsAreNamed) {
    codecs::Picture picture;
    FillPicture(picture, 4, 4, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 50), 9};
    });
    const auto enhance = [&](const std::function<void(EnhanceSettings&)>& choose) {
        codecs::Picture copy;
        EXPECT_TRUE(codecs::CopyPicture(picture, copy).ok());
        EnhanceSettings settings;
        choose(settings);
        return Enhance(copy, settings);
    };
    EXPECT_EQ(enhance([](EnhanceSettings& s) {
                  s.region = Region{2, 2, 3, 1};
              }).error->reason,
              "region 2,2,3,1 does not lie inside the 4x4 picture");
    // The region is counted from the top left: the top row alone has one
    // value in green and in blue, which keep theirs.
    codecs::Picture topRow;
    ASSERT_TRUE(codecs::CopyPicture(picture, topRow).ok());
    EnhanceSettings perChannel;
    perChannel.perChannel = true;
    perChannel.region = Region{0, 0, 4, 1};
    const OperationResult flat = Enhance(topRow, perChannel);
    ASSERT_FALSE(flat.error) << flat.error->reason;
    EXPECT_EQ(flat.note,
              "green has one value (0) in every pixel; blue has one value (9) in every pixel: left as it is");
    EXPECT_EQ(PictureAt(topRow, 3, 3), (Rgb{255, 150, 9}));

    auto mask = std::make_shared<CountMask>();
    mask->file = "mask.png";
    mask->width = 4;
    mask->height = 4;
    mask->counts.assign(16, 0);
    const struct {
        const char* name;
        std::function<void(EnhanceSettings&)> choose;
        Message message;
    } refusals[] = {
        {"every channel flat",
         [](EnhanceSettings& s) {
             s.perChannel = true;
             s.region = Region{2, 0, 1, 1};
         },
         Message::NothingToStretch},
        {"clipped past each other",
         [](EnhanceSettings& s) {
             s.clipBlack = 50;
             s.clipWhite = 50;
         },
         Message::NoRange},
        {"nothing counted", [&](EnhanceSettings& s) { s.mask = mask; }, Message::NothingCounted},
    };
    for (const auto& refusal : refusals) {
        const OperationResult result = enhance(refusal.choose);
        ASSERT_TRUE(result.error) << refusal.name;
        EXPECT_EQ(result.error->message, refusal.message) << refusal.name << ": " << result.error->reason;
    }
    mask->width = 5;
    EXPECT_EQ(enhance([&](EnhanceSettings& s) { s.mask = mask; }).error->reason,
              "the mask mask.png is 5 x 4 pixels and the picture 4 x 4: they must be the same size");
}

TEST(Arguments, SizesRegionsAndFrames) {
    EXPECT_EQ(ParseSize("640x480")->width, 640);
    EXPECT_EQ(ParseSize("1X65535")->height, 65535);
    for (const char* bad : {"", "x", "0x5", "5x0", "65536x1", "-4x4", "4x4x4", "4 x4", "+4x4"}) {
        EXPECT_FALSE(ParseSize(bad)) << bad;
    }
    const std::optional<Region> region = ParseRegion("0,10,20,30");
    ASSERT_TRUE(region);
    EXPECT_EQ(region->y, 10);
    EXPECT_EQ(region->height, 30);
    for (const char* bad : {"1,2,3", "1,2,3,4,5", "1,2,0,4", "-1,2,3,4", "1,2,3,99999999999"}) {
        EXPECT_FALSE(ParseRegion(bad)) << bad;
    }
    EXPECT_EQ(ParseFrame("3")->width, 3);
    EXPECT_EQ(ParseFrame("3:red")->colour, 0xFF0000u);
    EXPECT_FALSE(ParseFrame("0"));
    EXPECT_FALSE(ParseFrame("3:"));
    EXPECT_FALSE(ParseFrame("1001"));
}

// CSS colours: the 148 names in any case, #rgb and #rrggbb.
TEST(Arguments, ColoursAreTheCssOnes) {
    const struct {
        const char* text;
        std::uint32_t colour;  // 0xRRGGBB
    } good[] = {
        {"#FF8000", 0xFF8000}, {"#ff8000", 0xFF8000},       {"#f80", 0xFF8800},      {"#ABC", 0xAABBCC},
        {"white", 0xFFFFFF},   {"Green", 0x008000},         {"LIME", 0x00FF00},      {"grey", 0x808080},
        {"gray", 0x808080},    {"RebeccaPurple", 0x663399}, {"aliceblue", 0xF0F8FF}, {"yellowgreen", 0x9ACD32},
    };
    for (const auto& c : good) EXPECT_EQ(ParseColour(c.text), c.colour) << c.text;
    for (const char* bad : {"", "#", "#FF80", "#FF800", "#FF80000", "#GG0000", "#ggg", "FF8000", "nocolour",
                            "light blue", "transparent", "white "}) {
        EXPECT_FALSE(ParseColour(bad)) << bad;
    }
    // The search needs the table sorted: every name must find itself.
    EXPECT_EQ(kCssNamedColourCount, 148u);
    for (std::size_t i = 0; i < kCssNamedColourCount; ++i) {
        EXPECT_EQ(FindCssNamedColour(kCssNamedColours[i].name), &kCssNamedColours[i]) << kCssNamedColours[i].name;
    }
}

// Pillow knows the same 148 names: every one must give Pillow's colour.
// Skipped without a Python that has Pillow (Debian's python3-pil).
TEST(Arguments, CssColoursAgreeWithPillow) {
    const char* chosen = std::getenv("ZUZUVIZ_PEER_PYTHON");
    const std::string python = chosen != nullptr ? chosen : "/usr/bin/python3";
    const std::string command = "'" + python +
                                "' -c 'from PIL import ImageColor\nfor n in ImageColor.colormap: "
                                "print(n, *ImageColor.getrgb(n)[:3])' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) listing.append(buffer, got);
    if (pclose(pipe) != 0) GTEST_SKIP() << "no Python with Pillow (" << python << "); scripts/install-deps peers";
    std::istringstream lines(listing);
    std::string name;
    int red = 0;
    int green = 0;
    int blue = 0;
    std::size_t names = 0;
    while (lines >> name >> red >> green >> blue) {
        ++names;
        EXPECT_EQ(ParseColour(name), static_cast<std::uint32_t>(red << 16 | green << 8 | blue)) << name;
    }
    EXPECT_EQ(names, kCssNamedColourCount);
}

TEST(BatchRunner, RunsEveryJobReportsInOrderAndCountsFailures) {
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    const auto job = [&](std::size_t index) {
        const int now = ++running;
        int seen = mostAtOnce.load();
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {}
        JobOutcome outcome;
        outcome.report = std::to_string(index) + ";";
        if (index % 5 == 3) {
            outcome.status = JobOutcome::Status::Failed;
            outcome.errorLine = "zuzuviz: file" + std::to_string(index) + ": no such file";
        } else if (index == 4) {
            outcome.status = JobOutcome::Status::Untouched;
        }
        --running;
        return outcome;
    };
    std::ostringstream out;
    std::ostringstream err;
    BatchSettings settings;
    settings.jobs = 4;
    const BatchSummary summary = RunBatch(20, job, settings, out, err);
    EXPECT_EQ(summary.done, 15u);
    EXPECT_EQ(summary.untouched, 1u);
    EXPECT_EQ(summary.failed, 4u);
    EXPECT_LE(mostAtOnce.load(), 4);
    std::string expected;
    for (int i = 0; i < 20; ++i) expected += std::to_string(i) + ";";
    EXPECT_EQ(out.str(), expected);
    EXPECT_NE(err.str().find("zuzuviz: file13: no such file\n"), std::string::npos);
    EXPECT_EQ(err.str().find('\r'), std::string::npos);  // no bar unless asked for
    EXPECT_EQ(SummaryLine(summary, "written"), "zuzuviz: 20 files: 15 written, 1 left untouched, 4 failed");
}

// An interrupt stops the batch taking files: those under way finish or
// are abandoned, and the batch ends with its own line and status 130.
TEST(BatchRunner, AnInterruptStopsTakingFilesAndSaysHowFarItGot) {
    const auto job = [](std::size_t index) {
        JobOutcome outcome;
        if (index == 2) {
            outcome.status = JobOutcome::Status::Failed;
            outcome.errorLine = "zuzuviz: file2: no such file";
        }
        if (index == 4) {
            RequestInterruptForTesting();
            outcome.status = JobOutcome::Status::Interrupted;  // abandoned its file
        }
        return outcome;
    };
    std::ostringstream out;
    std::ostringstream err;
    const BatchSummary summary = RunBatch(20, job, BatchSettings(), out, err);
    ClearInterruptForTesting();
    EXPECT_TRUE(summary.interrupted);
    EXPECT_EQ(summary.finished(), 4u);
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_EQ(FinishBatch(summary, "written", err), kExitInterrupted);
    EXPECT_EQ(err.str(), "zuzuviz: file2: no such file\nzuzuviz: interrupted after 4 of 20 files\n");

    // A batch that ran to its end reports as before.
    std::ostringstream quiet;
    BatchSummary whole;
    whole.done = 1;
    whole.total = 1;
    EXPECT_EQ(FinishBatch(whole, "written", quiet), kExitSuccess);
    EXPECT_EQ(quiet.str(), "");
    whole.interrupted = true;
    whole.done = 0;
    FinishBatch(whole, "written", quiet);
    EXPECT_EQ(quiet.str(), "zuzuviz: interrupted after 0 of 1 file\n");
}

// The black-to-white range is the stretch's own: its points at the level,
// on the three channels together or, per channel, the narrowest one.
// A picture gets a thread a megapixel, within its worker's share: a
// thumbnail none but the caller's, whatever -j leaves free.
TEST(BatchThreads, APictureGetsTheThreadsItsSizePaysFor) {
    struct Case {
        int share;
        std::uint64_t pixels;
        int threads;
    };
    const Case cases[] = {{15, 0, 1},          {15, 320 * 240, 1},    {15, (1u << 20) - 1, 1},
                          {15, 3 << 20, 3},    {15, 6000 * 4000, 15}, {4, 6000 * 4000, 4},
                          {1, 6000 * 4000, 1}, {0, 6000 * 4000, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ThreadsForPicture(c.share, c.pixels), c.threads) << c.share << " " << c.pixels;
    }
}

// Every core has a thread, no worker more than one more than another, and
// the cores are oversubscribed by at most a quarter: 8 workers on 15 cores
// get 2 each, not 1 each with one idle core, nor 7 with 2 and the
// batch waiting on the one left with 1.
TEST(BatchThreads, WorkersShareEveryCore) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const std::size_t workers :
         {std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{8}, std::size_t{15}, std::size_t{40}}) {
        int total = 0, least = INT_MAX, most = 0;
        for (std::size_t worker = 0; worker < workers; ++worker) {
            const int share = ThreadsPerPicture(workers, worker);
            total += share;
            least = std::min(least, share);
            most = std::max(most, share);
        }
        const int count = static_cast<int>(workers);
        // No share reaches the toolbox's limit below 512 cores.
        if (cores < 2 * ZUZUVIZ_MAX_THREADS) {
            EXPECT_GE(total, std::max(cores, count)) << workers;
            EXPECT_LE(total, std::max(cores + cores / 4, count)) << workers;
        }
        EXPECT_GE(least, 1) << workers;
        EXPECT_LE(most - least, 1) << workers;
        // Rounded up wherever that stays within the quarter.
        const int roundedUp = (cores + count - 1) / count;
        if (roundedUp * count <= cores + cores / 4) {
            EXPECT_EQ(least, roundedUp) << workers;
        }
    }
}

TEST(ContrastTriage, TheRangeIsTheStretchsOwnAndDecidesWhatIsLeftUntouched) {
    codecs::Picture picture;  // red and blue run 0..255, green only 100..150
    FillPicture(picture, 256, 4, [](int x, int) {
        return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(100 + x * 50 / 255),
                   static_cast<std::uint8_t>(255 - x)};
    });
    const auto statsAt = [&](std::uint16_t level) {
        toolbox::Histogram histogram(zuzuviz_histogram_new(8, nullptr));
        const zuzuviz_image image = ToolboxImage(picture);
        EXPECT_EQ(zuzuviz_histogram_count(histogram.get(), &image, nullptr), ZUZUVIZ_OK);
        zuzuviz_tone_stats stats{};
        EXPECT_EQ(zuzuviz_histogram_stats(histogram.get(), level, &stats), ZUZUVIZ_OK);
        return stats;
    };
    // 1024 pixels: level 5 clips 5 at each end (15 entries of the three
    // together), level 20 clips 20 (60).  Red and blue put 8 entries on each
    // level outside green's; green's 24 darkest pixels share level 100, and
    // its 4 brightest level 150.
    EXPECT_EQ(BlackToWhiteRange(statsAt(5), false), 254 - 1);
    EXPECT_EQ(BlackToWhiteRange(statsAt(20), false), 248 - 7);
    EXPECT_EQ(BlackToWhiteRange(statsAt(5), true), 149 - 100);  // green, the narrowest
    EXPECT_EQ(BlackToWhiteRange(statsAt(20), true), 149 - 100);

    struct Case {
        bool perChannel;
        std::uint16_t below;
        const char* note;  // empty: enhanced
    };
    const Case cases[] = {
        {false, 254, ""},
        {false, 253, "black-to-white range 253 at level 5 is not below 253: left untouched"},
        {true, 50, ""},
        {true, 49, "smallest channel range 49 at level 5 is not below 49: left untouched"},
    };
    for (const Case& c : cases) {
        EnhanceSettings settings;
        settings.perChannel = c.perChannel;
        settings.onlyRangeBelow = c.below;
        const std::optional<std::string> note = TriageNote(statsAt(5), settings);
        EXPECT_EQ(note.value_or(""), c.note) << c.below;
    }
    EXPECT_FALSE(TriageNote(statsAt(5), EnhanceSettings()));  // no rule asked for
}

}  // namespace
}  // namespace zuzuviz::testing

namespace zuzuviz::testing {
namespace {

// The settings as the sheets and the report page say them.
TEST(ToneWords, SayTheSettingsInPlainWords) {
    const auto with = [](std::uint16_t level, bool perChannel, auto change) {
        zuzuviz_options options = cli::LevelOptions(level, perChannel);
        change(options);
        return cli::DescribeToneOptions(options);
    };
    const auto same = [](zuzuviz_options&) {};
    EXPECT_EQ(with(5, false, same), "Auto levels, 0.5 % clipped at each end, one curve for all channels");
    EXPECT_EQ(with(11, true, same), "Auto levels, 1.1 % clipped at each end, black and white points per channel");
    EXPECT_EQ(with(5, false,
                   [](zuzuviz_options& o) {
                       o.clip_black = 0.25;
                       o.clip_white = 2;
                   }),
              "Auto levels, 0.25 % clipped at the dark end, 2 % at the light end, one curve for all channels");
    EXPECT_EQ(
        with(5, false,
             [](zuzuviz_options& o) {
                 o.clip_black = o.clip_white = 0;
                 o.gamma = 1.2;
                 o.output_black = 10;
                 o.strength = 60;
             }),
        "Auto levels, nothing clipped, one curve for all channels, gamma 1.2, output 10 to 255, at 60 % strength");
    // The level's clips are the exports' own: exactly on the toolbox's grid.
    EXPECT_EQ(cli::LevelOptions(11, false).clip_black, 1.1);
    const zuzuviz_options strongest = cli::LevelOptions(20, true);
    EXPECT_EQ(zuzuviz_check_options(&strongest), ZUZUVIZ_OK);
}

// What the levels page may send, and nothing else.
TEST(LevelsRecipe, ReadsThePagesFieldsOnly) {
    cli::LevelsRecipe recipe;
    EXPECT_FALSE(cli::ParseLevelsRecipe(
        R"({"source": "auto", "auto": {"mode": "per-channel", "clipBlack": 0.30000000000000004},
            "levels": {"green": {"white": 200, "gamma": 1.5}}})",
        recipe));
    EXPECT_EQ(recipe.source, cli::LevelsRecipe::Source::Auto);
    EXPECT_EQ(recipe.mode, ZUZUVIZ_PER_CHANNEL);
    EXPECT_EQ(recipe.clipBlack, 0.3);  // on the toolbox's grid
    EXPECT_EQ(recipe.levels[1].white, 200);
    EXPECT_EQ(recipe.levels[1].gamma, 1.5);
    EXPECT_EQ(recipe.levels[0].white, 255);

    const std::pair<const char*, const char*> refused[] = {
        {R"({"path": "/etc/passwd"})", "unknown field path"},
        {R"({"levels": {"alpha": {}}})", "unknown field levels.alpha"},
        {R"({"levels": {"red": {"file": "x"}}})", "unknown field levels.red.file"},
        {R"({"levels": {"red": {"white": "255"}}})", "levels.red.white must be a number"},
        {R"({"auto": {"mode": "cast"}})", "auto.mode must be \"combined\", \"per-channel\" or \"luminance\""},
        {R"({"source": 1})", "source must be \"levels\" or \"auto\""},
        {R"([1, 2])", "the request must be a JSON object"},
        {"{", "the request is not JSON"},
    };
    for (const auto& [json, message] : refused) {
        cli::LevelsRecipe ignored;
        EXPECT_EQ(cli::ParseLevelsRecipe(json, ignored).value_or("accepted"), message) << json;
    }
}

}  // namespace
}  // namespace zuzuviz::testing
