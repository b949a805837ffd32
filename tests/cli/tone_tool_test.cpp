// The tone commands of the built zuzuviz executable: their bytes against
// the exports and against computations of their own (numpy, ImageMagick),
// thread and batch independence, dry runs, linked batches, saved curves,
// masks, the alpha rule, automatic midtones and what stats --json says.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <zuzuviz/zuzuviz.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "codecs/png_codec.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/support/peer_programs.h"
#include "tests/cli/tool_folder.h"

namespace zuzuviz::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A low-contrast picture with a warm cast and texture, different for each seed.
codecs::Picture Photo(int width, int height, int seed) {
    codecs::Picture picture;
    FillPicture(picture, width, height, [&](int x, int y) {
        const int v = 70 + (x * 5 + y * 3 + seed * 17) % 90 + ((x * y + seed) % 7);
        return Rgb{static_cast<std::uint8_t>(v + 20), static_cast<std::uint8_t>(v),
                   static_cast<std::uint8_t>(v - 30 + seed)};
    });
    return picture;
}

class ToneToolTest : public ToolFolderTest {
  protected:
    ToneToolTest() : ToolFolderTest("zuzuviz_tone_") {}

    void WritePng(const std::string& name, const codecs::Picture& picture) {
        WriteFile(Path(name).string(), EncodePngBytes(picture));
    }

    std::unique_ptr<codecs::Picture> Decode(const std::string& name) {
        auto picture = std::make_unique<codecs::Picture>();
        const std::vector<std::uint8_t> bytes = ReadFile(Path(name).string());
        const auto result = codecs::DecodePng(bytes.data(), bytes.size(), {}, *picture);
        // A failed decode marks the test as failed but still returns the picture, so callers can
        // dereference the result without a null check.
        EXPECT_TRUE(result.ok()) << name << ": " << result.detail;
        return picture;
    }
};

// The samples in which two pictures of one size and format differ.
std::uint64_t DifferentSamples(const codecs::Picture& a, const codecs::Picture& b) {
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. The loops take
    // their bounds from `a` alone, so `b` must have the same shape.
    EXPECT_EQ(a.ByteCount(), b.ByteCount());
    std::uint64_t different = 0;
    for (std::uint32_t y = 0; y < a.Height(); ++y) {
        for (std::uint32_t x = 0; x < a.Width(); ++x) {
            for (unsigned c = 0; c < a.Channels(); ++c) different += SampleAt(a, x, y, c) != SampleAt(b, x, y, c);
        }
    }
    return different;
}

// At a level's clips the tool writes the exports' bytes: the same pixels
// as a 24-bit DIB through ZREnhanceDIB, ZUZuvizEnhanceDIB and
// ZRAdjustMidtonesForDIB, colour and grey.
TEST_F(ToneToolTest, AtALevelTheBytesAreTheExports) {
    constexpr int kWidth = 37;  // rows the DIB pads
    constexpr int kHeight = 23;
    const codecs::Picture colour = Photo(kWidth, kHeight, 3);
    codecs::Picture grey;
    FillSamples(grey, kWidth, kHeight, 1, 8,
                [&](std::uint32_t x, std::uint32_t y, unsigned) { return SampleAt(colour, x, y, 1); });
    WritePng("colour.png", colour);
    WritePng("grey.png", grey);
    struct Case {
        const char* arguments;
        std::function<EnhanceResult(HGLOBAL)> exported;
    };
    const Case cases[] = {
        {"enhance --level 7", [](HGLOBAL dib) { return ZREnhanceDIB(dib, 7); }},
        {"enhance", [](HGLOBAL dib) { return ZREnhanceDIB(dib, 5); }},
        {"enhance --level 12 --per-channel", [](HGLOBAL dib) { return ZUZuvizEnhanceDIB(dib, 12); }},
        // Per channel without a level clips a tenth of a per cent: level 1's.
        {"enhance --per-channel", [](HGLOBAL dib) { return ZUZuvizEnhanceDIB(dib, 1); }},
        {"enhance --per-channel --level 5", [](HGLOBAL dib) { return ZUZuvizEnhanceDIB(dib, 5); }},
        {"enhance --clip-black 0.3 --clip-white 0.3 --mode per-channel",
         [](HGLOBAL dib) { return ZUZuvizEnhanceDIB(dib, 3); }},
        {"midtones 30 50 70", [](HGLOBAL dib) { return ZRAdjustMidtonesForDIB(dib, 30, 50, 70); }},
        {"midtones 40 40 40", [](HGLOBAL dib) { return ZRAdjustMidtonesForDIB(dib, 40, 40, 40); }},
    };
    for (const char* input : {"colour.png", "grey.png"}) {
        const codecs::Picture& source = std::string(input) == "grey.png" ? grey : colour;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.arguments) + " " + input);
            const ToolRun run = Zuzuviz(std::string(c.arguments) + " " + input + " -o out.png --force");
            ASSERT_EQ(run.status, 0) << run.err;
            OwnedBlock dib(NewDib24(kWidth, kHeight,
                                    [&](int x, int stored) { return PictureAt(source, x, kHeight - 1 - stored); }));
            ASSERT_EQ(c.exported(dib.get()), ZR_Ok);
            GlobalUnlock(dib.get());
            const auto out = Decode("out.png");
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    ASSERT_EQ(PictureAt(*out, x, y), PixelAt(dib.get(), x, kHeight - 1 - y)) << x << "," << y;
                }
            }
        }
    }
}

// One picture on every core, several at once sharing them, or one at a
// time: the same bytes, at 8 and 16 bits and in every mode.
TEST_F(ToneToolTest, TheBytesDoNotDependOnThreadsOrBatches) {
    std::string inputs;
    for (int i = 0; i < 3; ++i) {
        WritePng("in" + std::to_string(i) + ".png", Photo(90, 61, i));
        inputs += " in" + std::to_string(i) + ".png";
    }
    codecs::Picture deep;
    FillSamples(deep, 70, 53, 3, 16, [](std::uint32_t x, std::uint32_t y, unsigned c) {
        return 9000 + 400 * x + 300 * y + 97 * c * (x % 5);
    });
    WritePng("deep.png", deep);
    inputs += " deep.png";
    for (const char* options : {"", "--mode luminance --strength 70", "--per-channel --clip-white 2 --gamma 1.3",
                                "--roi 5,5,40,30 --output-levels 20,230"}) {
        SCOPED_TRACE(options);
        ASSERT_EQ(Zuzuviz(std::string("enhance ") + options + " -j 1 --out-dir one" + inputs).status, 0);
        ASSERT_EQ(Zuzuviz(std::string("enhance ") + options + " -j 8 --out-dir eight" + inputs).status, 0);
        for (const char* name : {"in0.png", "in1.png", "in2.png", "deep.png"}) {
            ASSERT_EQ(Zuzuviz(std::string("enhance ") + options + " " + name + " -o alone.png --force").status, 0);
            const std::string alone = Slurp(Path("alone.png"));
            EXPECT_EQ(Slurp(Path(std::string("one/") + name)), alone) << name;
            EXPECT_EQ(Slurp(Path(std::string("eight/") + name)), alone) << name;
        }
        fs::remove_all(Path("one"));
        fs::remove_all(Path("eight"));
    }
    // JPEG outputs come from one buffer a worker keeps: a stream after a
    // longer one must carry none of it.
    ASSERT_EQ(Zuzuviz("enhance -j 1 --format jpg --out-dir jpegs" + inputs).status, 0);
    for (const char* name : {"in0", "in1", "in2", "deep"}) {
        ASSERT_EQ(Zuzuviz(std::string("enhance ") + name + ".png -o alone.jpg --force").status, 0);
        EXPECT_EQ(Slurp(Path(std::string("jpegs/") + name + ".jpg")), Slurp(Path("alone.jpg"))) << name;
    }
}

// 16-bit pictures through enhance, read back by OpenCV or Pillow (PNG)
// and tifffile (TIFF) and checked against numpy's stretch of the input.
TEST_F(ToneToolTest, SixteenBitEnhanceIsNumpysStretch) {
    const std::string python = FindPeerPython(ZUZUVIZ_TONE_PEER_SCRIPT);
    if (python.empty()) {
        GTEST_SKIP() << "no Python with numpy (tried ZUZUVIZ_PEER_PYTHON, /usr/bin/python3, python3); "
                        "install python3-numpy";
    }
    const std::string peer = ShellQuoted(python) + " " + ShellQuoted(ZUZUVIZ_TONE_PEER_SCRIPT);
    const char* const optionSets[] = {
        "", "--level 9", "--mode per-channel --clip-black 0.25 --clip-white 1.2 --gamma 1.5 --output-levels 10,245"};
    int checked = 0;
    for (const char* picture : {"rgb.png", "grey.png", "rgb.tif"}) {
        const std::string name(picture);
        const ToolRun made = Shell(peer + " make " + name + " 64 48 " + (name.rfind("grey", 0) == 0 ? "1" : "3"));
        if (made.status == 77) {
            std::cout << "skipped " << name << ": " << made.out;
            continue;
        }
        ASSERT_EQ(made.status, 0) << made.out << made.err;
        const std::string output = "out" + name.substr(name.find('.'));
        for (const char* options : optionSets) {
            SCOPED_TRACE(name + " " + options);
            const ToolRun run = Zuzuviz(std::string("enhance ") + options + " " + name + " -o " + output + " --force");
            if (run.status != 0 && name.find(".tif") != std::string::npos) {
                std::cout << "skipped " << name << ": the tool does not read TIFF here (" << run.err << ")\n";
                break;
            }
            ASSERT_EQ(run.status, 0) << run.err;
            const ToolRun check = Shell(peer + " check " + name + " " + output + " " + options);
            if (check.status == 77) {
                std::cout << "skipped " << name << ": " << check.out;
                break;
            }
            EXPECT_EQ(check.status, 0) << check.out << check.err;
            ++checked;
        }
    }
    if (checked == 0) GTEST_SKIP() << "no 16-bit decoder in " << python << " (python3-opencv, python3-tifffile)";
}

// levels against ImageMagick's -level and +level, within 1.
TEST_F(ToneToolTest, LevelsAgreeWithImageMagick) {
    // The pipeline's status is that of grep, so a missing convert and another program of that name
    // both lead to the skip.
    if (Shell("convert -version | grep -q ImageMagick").status != 0) {
        GTEST_SKIP() << "ImageMagick's convert not found; install it with: scripts/install-deps peers";
    }
    WritePng("in.png", Photo(41, 29, 5));
    // Our limits are levels of 255 and ImageMagick's are percentages of full scale: 51 / 255 is 20
    // % and 204 / 255 is 80 %, while 25.5 is 10 % and 178.5 is 70 %. +channel ends the restriction
    // to the channels named before it.
    const struct {
        const char* ours;
        const char* theirs;
    } cases[] = {
        {"--input 51,204 --gamma 1.5", "-level 20%,80%,1.5"},
        {"--input 25.5,229.5 --gamma 0.7", "-level 10%,90%,0.7"},
        {"--channel r --input 25.5,153 --gamma 1.3", "-channel R -level 10%,60%,1.3 +channel"},
        {"--channel gb --input 76.5,178.5", "-channel GB -level 30%,70% +channel"},
        {"--output-levels 51,204", "+level 20%,80%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ours);
        ASSERT_EQ(Zuzuviz(std::string("levels ") + c.ours + " in.png -o ours.png --force").status, 0);
        // PNG24 with -depth 8 fixes the output at 8-bit RGB; left to itself, ImageMagick may
        // choose another PNG type, and the loop below reads three channels of each pixel.
        ASSERT_EQ(Shell(std::string("convert in.png ") + c.theirs + " -depth 8 PNG24:theirs.png").status, 0);
        const auto ours = Decode("ours.png");
        const auto theirs = Decode("theirs.png");
        int worst = 0;
        for (std::uint32_t y = 0; y < ours->Height(); ++y) {
            for (std::uint32_t x = 0; x < ours->Width(); ++x) {
                for (unsigned s = 0; s < 3; ++s) {
                    // The samples are cast to int before subtracting, so that a darker result
                    // gives a negative difference and not a huge unsigned one.
                    worst = std::max(worst, std::abs(static_cast<int>(SampleAt(*ours, x, y, s)) -
                                                     static_cast<int>(SampleAt(*theirs, x, y, s))));
                }
            }
        }
        EXPECT_LE(worst, 1);
    }
}

// The dry run's count is the real run's, whatever counts the points; it
// writes nothing and fails nothing.
TEST_F(ToneToolTest, ADryRunSaysWhatWouldChangeAndWritesNothing) {
    WritePng("in.png", Photo(48, 32, 2));
    codecs::Picture flat;
    // One value everywhere leaves nothing to stretch, which is the case the last dry run must
    // report.
    FillPicture(flat, 8, 8, [](int, int) { return Rgb{77, 77, 77}; });
    WritePng("flat.png", flat);
    for (const char* options : {"--level 3", "--mode luminance --clip-black 1", "--per-channel --roi 0,0,20,10"}) {
        SCOPED_TRACE(options);
        const ToolRun dry = Zuzuviz(std::string("enhance --dry-run ") + options + " in.png -o out.png");
        ASSERT_EQ(dry.status, 0) << dry.err;
        EXPECT_FALSE(fs::exists(Path("out.png")));
        EXPECT_NE(dry.out.find("  black point "), std::string::npos) << dry.out;
        ASSERT_EQ(Zuzuviz(std::string("enhance ") + options + " in.png -o out.png --force").status, 0);
        // The true count comes from comparing the two files. It is set against 48 x 32 x 3 = 4608
        // samples, not pixels, so a pixel changed in all channels counts three times.
        const std::uint64_t changed = DifferentSamples(*Decode("in.png"), *Decode("out.png"));
        EXPECT_NE(dry.out.find("would change " + std::to_string(changed) + " of 4608 samples"), std::string::npos)
            << dry.out;
        // Without this, the next option set would find out.png from this one and the check that a
        // dry run writes nothing would fail.
        fs::remove(Path("out.png"));
    }
    // The flat picture is counted as left untouched, not as failed, so the status stays 0 even
    // though a real run could not stretch it.
    const ToolRun dry = Zuzuviz("enhance --dry-run flat.png in.png");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("would fail: all pixels have one value"), std::string::npos) << dry.out;
    EXPECT_NE(dry.err.find("2 files: 1 would be written, 1 left untouched, 0 failed"), std::string::npos) << dry.err;
}

// A linked batch has the curves of all its pictures counted as one: those
// of the pictures stacked into one, file for file.  A file that cannot be
// read is left out; 8- and 16-bit pictures are not linked.
TEST_F(ToneToolTest, ALinkedBatchHasTheCurvesOfItsPicturesTakenTogether) {
    const codecs::Picture dark = Photo(30, 20, 1);
    codecs::Picture bright;
    FillPicture(bright, 30, 12, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(150 + x), static_cast<std::uint8_t>(140 + y), 200};
    });
    codecs::Picture stacked;
    FillPicture(stacked, 30, 32,
                [&](int x, int y) { return y < 20 ? PictureAt(dark, x, y) : PictureAt(bright, x, y - 20); });
    WritePng("dark.png", dark);
    WritePng("bright.png", bright);
    WritePng("stacked.png", stacked);
    WriteFile(Path("broken.png").string(), {0x89, 'P', 'N', 'G', 1, 2, 3});

    for (const char* options : {"", "--per-channel --clip-white 1.5"}) {
        SCOPED_TRACE(options);
        fs::remove_all(Path("out"));
        ToolRun run = Zuzuviz(std::string("enhance --linked ") + options +
                              " --save-curve linked.json --force --out-dir out dark.png broken.png bright.png");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("zuzuviz: broken.png: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("3 files: 2 written, 1 failed"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(Path("out/broken.png")));
        ASSERT_EQ(Zuzuviz(std::string("enhance ") + options +
                          " --save-curve stacked.json --force stacked.png -o s.png --force")
                      .status,
                  0);
        EXPECT_EQ(Slurp(Path("linked.json")), Slurp(Path("stacked.json")));
        // Each output is the linked curve applied, not its own stretch.
        ASSERT_EQ(Zuzuviz("enhance --curve linked.json dark.png -o dark-curve.png --force").status, 0);
        EXPECT_EQ(Slurp(Path("out/dark.png")), Slurp(Path("dark-curve.png")));
        ASSERT_EQ(Zuzuviz(std::string("enhance ") + options + " dark.png -o dark-alone.png --force").status, 0);
        EXPECT_NE(Slurp(Path("out/dark.png")), Slurp(Path("dark-alone.png")));
    }
    const ToolRun dry = Zuzuviz("enhance --linked --dry-run dark.png bright.png");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out.rfind("the linked pictures: combined, clips 0.5 % and 0.5 %, 960 pixels of 2 files counted\n", 0),
              0u)
        << dry.out;
    EXPECT_NE(dry.out.find("dark.png: would change "), std::string::npos) << dry.out;

    codecs::Picture deep;
    FillSamples(deep, 6, 4, 3, 16, [](std::uint32_t x, std::uint32_t y, unsigned) { return 3000 * x + 2000 * y; });
    WritePng("deep.png", deep);
    const ToolRun mixed = Zuzuviz("enhance --linked --out-dir mixed dark.png deep.png");
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.err,
              "zuzuviz: deep.png: 16 bits a sample where dark.png has 8: --linked needs one depth "
              "(add --reduce-16-bit to link them at 8 bits)\n");
    EXPECT_FALSE(fs::exists(Path("mixed/dark.png")));
    EXPECT_EQ(Zuzuviz("enhance --linked --reduce-16-bit --out-dir mixed dark.png deep.png").status, 0);
}

// Curves saved as JSON and .cube give back the bytes of the analysis they
// came from; what cannot be saved is refused before anything is read.
TEST_F(ToneToolTest, SavedCurvesApplyAsTheyWereFound) {
    WritePng("in.png", Photo(33, 22, 4));
    WritePng("other.png", Photo(33, 22, 8));
    const std::string options = "--per-channel --clip-black 0.2 --clip-white 1.7 --gamma 1.2";
    for (const char* file : {"curve.json", "curve.cube"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(Zuzuviz("enhance " + options + " --save-curve " + file + " in.png -o found.png --force").status, 0);
        ASSERT_EQ(Zuzuviz(std::string("enhance --curve ") + file + " in.png -o applied.png --force").status, 0);
        EXPECT_EQ(Slurp(Path("found.png")), Slurp(Path("applied.png")));
    }
    const ToolRun again = Zuzuviz("enhance --save-curve curve.json in.png -o again.png");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "zuzuviz: in.png: curve.json exists: add --force to replace it\n");
    for (const char* refused :
         {"--mode luminance --save-curve l.cube in.png -o l.png", "--save-curve c.txt in.png -o c.png",
          "--save-curve two.json in.png other.png --out-dir two", "--dry-run --save-curve d.json in.png",
          "--curve curve.json --level 3 in.png -o x.png"}) {
        EXPECT_EQ(Zuzuviz(std::string("enhance ") + refused).status, 2) << refused;
    }
}

// A mask counts where it is not black, as a region does; transparent
// pixels are not counted unless asked.
TEST_F(ToneToolTest, MasksAndAlphaChooseWhichPixelsCount) {
    codecs::Picture picture;  // a dark left half, a brighter right half
    FillPicture(picture, 40, 30, [](int x, int y) {
        // The left half runs from 10 to 58 and the right from 140 to 188. They do not overlap, so
        // the black point tells which half was counted.
        const auto v = static_cast<std::uint8_t>(x < 20 ? 10 + x + y : 120 + x + y);
        return Rgb{v, v, static_cast<std::uint8_t>(v / 2 + 40)};
    });
    WritePng("in.png", picture);
    codecs::Picture mask;
    FillSamples(mask, 40, 30, 2, 8, [](std::uint32_t x, std::uint32_t, unsigned c) -> std::uint32_t {
        // On the left the grey sample alternates between 0 and 1 while alpha is 0. If the mask's
        // alpha were ignored, the odd columns would count and the result would differ from the
        // region's.
        return c == 0 ? (x >= 20 ? 255u : x % 2) : (x >= 20 ? 255u : 0u);  // lit but transparent on the left
    });
    // Set after FillSamples, which is told only the number of channels, so that the second one is
    // taken as alpha.
    mask.info.layout = codecs::PixelLayout::GreyAlpha;
    WritePng("mask.png", mask);
    ASSERT_EQ(Zuzuviz("enhance --mask mask.png in.png -o masked.png").status, 0);
    ASSERT_EQ(Zuzuviz("enhance --roi 20,0,20,30 in.png -o region.png").status, 0);
    EXPECT_EQ(Slurp(Path("masked.png")), Slurp(Path("region.png")));

    codecs::Picture rgba;  // the dark half transparent
    FillSamples(rgba, 40, 30, 4, 8, [&](std::uint32_t x, std::uint32_t y, unsigned c) -> std::uint32_t {
        return c == 3 ? (x < 20 ? 0u : 255u) : SampleAt(picture, x, y, c);
    });
    rgba.info.layout = codecs::PixelLayout::Rgba;
    WritePng("rgba.png", rgba);
    // Reads the combined black point that enhance would use for rgba.png. Leaving out the
    // transparent half must give the same point as a region over the right half; counting it
    // brings in the dark values and lowers the point.
    const auto blackPoint = [&](const std::string& options) {
        const ToolRun run = Zuzuviz("stats --json " + options + " rgba.png");
        EXPECT_EQ(run.status, 0) << run.err;
        return Json::parse(run.out)["enhance"]["black_point"]["combined"].get<int>();
    };
    EXPECT_EQ(blackPoint(""), blackPoint("--roi 20,0,20,30"));
    EXPECT_LT(blackPoint("--ignore-alpha"), blackPoint(""));
    ASSERT_EQ(Zuzuviz("enhance rgba.png -o rgba-out.png").status, 0);
    ASSERT_EQ(Zuzuviz("enhance --ignore-alpha rgba.png -o rgba-all.png").status, 0);
    EXPECT_NE(Slurp(Path("rgba-out.png")), Slurp(Path("rgba-all.png")));
}

// midtones --auto puts each channel's median at the target.
// midtones --auto: one curve for the three channels that takes the median
// of all samples to the target (within the gamma's bounds), and a night
// scene (dark nearly everywhere, a few bright lights) left as it is.
TEST_F(ToneToolTest, AutomaticMidtonesAreOneCurveAndSpareANightScene) {
    // Row 0 grey 60..200; row 1 the same in red, green 20 below, blue 20
    // above: the median of all samples is 130.
    codecs::Picture picture;
    FillPicture(picture, 141, 2, [](int x, int y) {
        const auto v = static_cast<std::uint8_t>(60 + x);
        return y == 0 ? Rgb{v, v, v} : Rgb{v, static_cast<std::uint8_t>(v - 20), static_cast<std::uint8_t>(v + 20)};
    });
    WritePng("in.png", picture);
    const struct {
        const char* options;
        std::uint32_t median;  // where level 130 goes: target x 255 / 100, unless the bounds stop it
    } cases[] = {{"", 128}, {"--target 40", 102}, {"--target 25", 94}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(Zuzuviz(std::string("midtones --auto ") + c.options + " in.png -o out.png --force").status, 0);
        const auto out = Decode("out.png");
        EXPECT_NEAR(SampleAt(*out, 70, 0, 0), c.median, 1.0);
        for (int x = 20; x < 141; x += 10) {
            EXPECT_EQ(SampleAt(*out, x, 1, 0), SampleAt(*out, x, 0, 0)) << x;       // red as grey
            EXPECT_EQ(SampleAt(*out, x, 1, 1), SampleAt(*out, x - 20, 0, 0)) << x;  // green 20 below
            if (x + 20 < 141) {
                EXPECT_EQ(SampleAt(*out, x, 1, 2), SampleAt(*out, x + 20, 0, 0)) << x;
            }
        }
    }
    codecs::Picture night;  // nine tenths at 10, the rest lights at 230
    FillPicture(night, 100, 10, [](int x, int) {
        const std::uint8_t v = x < 90 ? 10 : 230;
        return Rgb{v, v, v};
    });
    WritePng("night.png", night);
    ASSERT_EQ(Zuzuviz("midtones --auto night.png -o lit.png").status, 0);
    EXPECT_EQ(SampleAt(*Decode("lit.png"), 0, 0, 0), 10u);
    EXPECT_EQ(Zuzuviz("midtones --target 30 40 40 40 in.png -o x.png").status, 2);  // --target needs --auto
}

// A letterbox: its bars are left out of the count and named, so the
// photo is stretched as if alone (as with the photo as its own mask);
// --borders keep counts them, and the black point sits on their spike.
TEST_F(ToneToolTest, AFrameIsLeftOutNamedAndKeptOnRequest) {
    const codecs::Picture photo = Photo(60, 40, 2);
    codecs::Picture framed, mask;
    FillPicture(framed, 60, 64, [&](int x, int y) {
        return y < 12 || y >= 52 ? Rgb{0, 0, 0} : PictureAt(photo, x, y - 12);
    });
    FillPicture(mask, 60, 64, [](int, int y) { return y < 12 || y >= 52 ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; });
    WritePng("framed.png", framed);
    WritePng("mask.png", mask);

    const ToolRun run = Zuzuviz("enhance framed.png -o auto.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "framed.png: left out a black frame: 12 rows at the top, 12 at the bottom\n");
    ASSERT_EQ(Zuzuviz("enhance --borders keep --mask mask.png framed.png -o masked.png").status, 0);
    EXPECT_EQ(Slurp(Path("auto.png")), Slurp(Path("masked.png")));

    const ToolRun kept = Zuzuviz("enhance --borders keep --dry-run framed.png");
    EXPECT_NE(kept.out.find("warning: the black point sits on level 0, which holds 37.5 % of the pixels counted "
                            "(a frame or a clipped area?)"),
              std::string::npos)
        << kept.out;
    const ToolRun stats = Zuzuviz("stats framed.png");
    EXPECT_NE(stats.out.find("left out a black frame: 12 rows at the top, 12 at the bottom"), std::string::npos);
    EXPECT_NE(stats.out.find(", 2400 pixels"), std::string::npos) << stats.out;
    const ToolRun keptStats = Zuzuviz("stats --borders keep --json framed.png");
    EXPECT_NE(keptStats.out.find("\"warnings\":[\"warning: the black point sits on level 0"), std::string::npos)
        << keptStats.out;
}

// The automatic corrections on the command line: white balance and gamma
// auto change the picture, and equalize is a command of its own.
TEST_F(ToneToolTest, WhiteBalanceAutoGammaAndEqualize) {
    WritePng("in.png", Photo(60, 40, 1));
    ASSERT_EQ(Zuzuviz("enhance in.png -o plain.png").status, 0);
    // A moderate cast of one gain a channel, which auto is sure of.
    codecs::Picture cast;
    FillPicture(cast, 60, 40, [](int x, int y) {
        const int v = 40 + (x * 5 + y * 3) % 180;
        return Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v * 9 / 10),
                   static_cast<std::uint8_t>(v * 78 / 100)};
    });
    WritePng("cast.png", cast);
    ASSERT_EQ(Zuzuviz("enhance cast.png -o plain-cast.png").status, 0);
    for (const char* options :
         {"--white-balance auto", "--white-balance grey-world", "--white-balance white-patch", "--gamma auto"}) {
        SCOPED_TRACE(options);
        const ToolRun run = Zuzuviz(std::string("enhance ") + options + " cast.png -o out.png --force");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(Slurp(Path("out.png")) != Slurp(Path("plain-cast.png")));
    }
    // The warm cast of Photo: white balance brings the channels' means together.
    ASSERT_EQ(Zuzuviz("enhance --white-balance grey-world in.png -o balanced.png --force").status, 0);
    const auto balanced = Decode("balanced.png"), plain = Decode("plain.png");
    auto spread = [](const codecs::Picture& picture) {
        double sums[3] = {0, 0, 0};
        for (std::uint32_t y = 0; y < picture.Height(); ++y) {
            for (std::uint32_t x = 0; x < picture.Width(); ++x) {
                for (unsigned c = 0; c < 3; ++c) sums[c] += SampleAt(picture, x, y, c);
            }
        }
        return (std::max({sums[0], sums[1], sums[2]}) - std::min({sums[0], sums[1], sums[2]})) / 2400;
    };
    EXPECT_LT(spread(*balanced), spread(*plain) / 2);

    ASSERT_EQ(Zuzuviz("equalize in.png -o equalized.png").status, 0);
    ASSERT_EQ(Zuzuviz("equalize --tiles 2x3 --clip-limit 1.5 in.png -o equalized2.png").status, 0);
    EXPECT_GT(DifferentSamples(*Decode("equalized.png"), *Decode("equalized2.png")), 0u);
    EXPECT_EQ(Zuzuviz("equalize --tiles 0x8 in.png -o bad.png").status, 2);
    EXPECT_EQ(Zuzuviz("equalize --clip-limit -1 in.png -o bad.png").status, 2);
    EXPECT_EQ(Zuzuviz("enhance --gamma fast in.png -o bad.png").status, 2);
    EXPECT_EQ(Zuzuviz("enhance --white-balance sunny in.png -o bad.png").status, 2);
    EXPECT_FALSE(fs::exists(Path("bad.png")));
}

// Per channel, a channel with one value keeps it, and the note names it.
TEST_F(ToneToolTest, PerChannelLeavesAFlatChannelAsItIsAndSaysSo) {
    codecs::Picture picture;  // red and green vary, blue is 0 everywhere
    FillPicture(picture, 8, 8, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(20 * x), static_cast<std::uint8_t>(20 * y), 0};
    });
    WritePng("blueless.png", picture);
    const ToolRun run = Zuzuviz("enhance --per-channel blueless.png -o out.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "blueless.png: blue has one value (0) in every pixel: left as it is\n");
    const auto out = Decode("out.png");
    EXPECT_EQ(PictureAt(*out, 7, 7), (Rgb{255, 255, 0}));
    EXPECT_EQ(PictureAt(*out, 0, 0), (Rgb{0, 0, 0}));
}

// stats --json: the points and curves enhance would use at the options,
// and 16-bit histograms folded to 256 levels.
TEST_F(ToneToolTest, StatsJsonHasTheCurvesEnhanceWouldUse) {
    WritePng("in.png", Photo(30, 20, 6));
    ToolRun run = Zuzuviz("stats --json --per-channel --clip-white 2 in.png");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json stats = Json::parse(run.out);
    const Json& enhance = stats["enhance"];
    EXPECT_EQ(enhance["mode"], "per-channel");
    EXPECT_EQ(enhance["clip_white"], 2);
    EXPECT_EQ(enhance["curves"]["red"].size(), 256u);
    ASSERT_EQ(Zuzuviz("enhance --per-channel --clip-white 2 --save-curve c.json in.png -o out.png").status, 0);
    const Json saved = Json::parse(Slurp(Path("c.json")));
    for (const char* channel : {"red", "green", "blue"}) {
        EXPECT_EQ(enhance["curves"][channel], saved["channels"][channel]["curve"]) << channel;
        EXPECT_EQ(enhance["black_point"][channel], saved["channels"][channel]["black"]) << channel;
    }

    codecs::Picture deep;
    FillSamples(deep, 20, 10, 3, 16,
                [](std::uint32_t x, std::uint32_t y, unsigned c) { return 1000 + 3000 * x + 500 * y + 7 * c; });
    WritePng("deep.png", deep);
    run = Zuzuviz("stats --json deep.png");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json wide = Json::parse(run.out);
    EXPECT_EQ(wide["bits"], 16);
    std::uint64_t counted = 0;
    for (const auto& count : wide["histogram"]["green"]) counted += count.get<std::uint64_t>();
    EXPECT_EQ(wide["histogram"]["green"].size(), 256u);
    EXPECT_EQ(counted, 200u);
    EXPECT_EQ(wide["enhance"]["curves"]["green"].size(), 65536u);
    EXPECT_GT(wide["enhance"]["white_point"]["green"].get<int>(), 255);
}

}  // namespace
}  // namespace zuzuviz::testing
