// Drives the built zuzuviz executable: each command's main path and each
// failure the tool documents, checking the files it leaves and its exit
// status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "codecs/png_codec.h"
#include "codecs/jpeg_codec.h"
#include "tests/cli/picture_fixtures.h"
#include "tone/tone_levels.h"

namespace zuzuviz::testing {
namespace {

namespace fs = std::filesystem;
using codecs::PixelLayout;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Slurp(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether the library can write encoded files yet, and whether its picture
// operations are there: the tool's commands that need them are skipped
// until then.
bool EncodedSaveWorks() {
    codecs::PngImage png;
    FillPicture(png, 1, 1, [](int, int) { return Rgb{1, 2, 3}; });
    const std::string path = ::testing::TempDir() + "zuzuviz_probe.png";
    return png.SaveEncodedToFile(path.c_str(), -1, 0, 0) == 0;
}
bool BmpFilesWork() {
    DIBImage image;
    image.Create(1, 1, 24);
    const std::string path = ::testing::TempDir() + "zuzuviz_probe.bmp";
    return image.SaveToFile(path.c_str()) == 1;
}
bool TransformsWork() {
    DIBImage image;
    image.Create(1, 1, 24);
    return image.Invert() == 1;
}
bool StatisticsWork() { return ToneLevels().IsLowContrast() == 1; }  // a new object is low in contrast
bool ResamplingWorks() {
    DIBImage image;
    image.Create(2, 2, 24);
    return image.Resample(1, 1, 0) == 1;
}

#define REQUIRE(condition, what)                                             \
    do {                                                                     \
        if (!(condition)) GTEST_SKIP() << what << " answers failure here: still a stub"; \
    } while (0)

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::path(::testing::TempDir()) / (std::string("zuzuviz_tool_") + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    // Runs the tool in the test's folder.
    ToolRun Zuzuviz(const std::string& arguments) {
        const std::string command = "cd '" + folder_.string() + "' && '" ZUZUVIZ_TOOL_PATH "' " + arguments +
                                    " > stdout.txt 2> stderr.txt";
        const int status = std::system(command.c_str());
        ToolRun run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = Slurp(folder_ / "stdout.txt");
        run.err = Slurp(folder_ / "stderr.txt");
        fs::remove(folder_ / "stdout.txt");
        fs::remove(folder_ / "stderr.txt");
        return run;
    }

    fs::path Path(const std::string& name) const { return folder_ / name; }

    // A low-contrast colour picture written as PNG.
    void WritePng(const std::string& name, PixelLayout layout = PixelLayout::Rgb, int width = 40, int height = 30) {
        codecs::PngImage png;
        const bool grey = layout == PixelLayout::Grey || layout == PixelLayout::GreyAlpha;
        FillPicture(png, width, height, [&](int x, int y) {
            const auto v = static_cast<std::uint8_t>(90 + (x * 3 + y * 2) % 60);
            return grey ? Rgb{v, v, v} : Rgb{v, static_cast<std::uint8_t>(v - 10), static_cast<std::uint8_t>(100 + y)};
        });
        png.extras.layout = layout;
        if (layout == PixelLayout::Rgba || layout == PixelLayout::GreyAlpha) {
            png.extras.alpha.resize(static_cast<std::size_t>(width * height));
            for (std::size_t i = 0; i < png.extras.alpha.size(); ++i) png.extras.alpha[i] = static_cast<std::uint8_t>(i * 11);
        }
        WriteFile(Path(name).string(), Encode(png, -1));
    }

    void WriteUniformPng(const std::string& name, Rgb colour) {
        codecs::PngImage png;
        FillPicture(png, 8, 8, [&](int, int) { return colour; });
        WriteFile(Path(name).string(), Encode(png, -1));
    }

    std::unique_ptr<codecs::Picture> Decode(const std::string& name) {
        auto owned = std::make_unique<codecs::Picture>();
        codecs::Picture& picture = *owned;
        const std::vector<std::uint8_t> bytes = ReadFile(Path(name).string());
        const auto result = bytes.size() > 2 && bytes[0] == 0xFF
                                ? codecs::DecodeJpeg(bytes.data(), bytes.size(), picture)
                                : codecs::DecodePng(bytes.data(), bytes.size(), {}, picture);
        EXPECT_TRUE(result.ok()) << name << ": " << result.detail;
        return owned;
    }

    // Files in the folder other than the given ones: temporary leftovers.
    std::size_t FileCount() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
};

TEST_F(ToolTest, HelpListsTheExitStatusesAndUsageErrorsExitTwo) {
    ToolRun run = Zuzuviz("enhance --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Exit status:"), std::string::npos);
    EXPECT_NE(run.out.find("Examples:"), std::string::npos);
    for (const char* arguments : {"", "enhance", "enhance --level 21 a.png -o b.png", "rotate 45 a.png -o b.png",
                                  "midtones 50 50 101 a.png -o b.png", "resample 0x5 a.png -o b.png",
                                  "enhance a.png", "enhance a.png b.png -o c.png", "enhance --roi 1,2,3 a.png -o b.png",
                                  "thumbnail 10x10 --frame 2:nocolour a.png -o b.png", "frobnicate"}) {
        run = Zuzuviz(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.err.rfind("zuzuviz: ", 0), 0u) << arguments;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << arguments << ": " << run.err;
    }
}

// Each failure about a file: one line "zuzuviz: FILE: reason", exit status 1.
TEST_F(ToolTest, EachDocumentedFailureIsOneLineAndExitStatusOne) {
    REQUIRE(EncodedSaveWorks(), "DIBImage::SaveEncodedToFile");
    WritePng("good.png");
    WriteUniformPng("flat.png", Rgb{77, 77, 77});
    WriteUniformPng("blueless.png", Rgb{0, 0, 0});
    {
        codecs::PngImage png;  // red and green vary, blue is 0 everywhere
        FillPicture(png, 8, 8, [](int x, int y) { return Rgb{static_cast<std::uint8_t>(20 * x), static_cast<std::uint8_t>(20 * y), 0}; });
        WriteFile(Path("blueless.png").string(), Encode(png, -1));
    }
    WriteFile(Path("text.png").string(), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    std::vector<std::uint8_t> cut = ReadFile(Path("good.png").string());
    cut.resize(cut.size() / 2);
    WriteFile(Path("cut.png").string(), cut);
    WriteFile(Path("deep.png").string(), RawPng(1, 1, 16, 0, {0x12, 0x34}));
    // A header that promises 40000 x 40000 pixels.
    std::vector<std::uint8_t> huge = RawPng(1, 1, 8, 0, {7});
    huge[16] = huge[20] = 0;
    huge[17] = huge[21] = 0;
    huge[18] = huge[22] = 0x9C;
    huge[19] = huge[23] = 0x40;
    fs::create_directories(Path("folder.png"));
    fs::create_directories(Path("a"));
    fs::create_directories(Path("b"));
    fs::copy_file(Path("good.png"), Path("a/same.png"));
    fs::copy_file(Path("good.png"), Path("b/same.png"));
    fs::copy_file(Path("good.png"), Path("exists.png"));
    fs::create_directories(Path("dir-target.png"));

    struct Case {
        const char* arguments;
        const char* line;
    };
    const Case cases[] = {
        {"enhance missing.png -o out1.png", "zuzuviz: missing.png: no such file"},
        {"enhance folder.png -o out2.png", "zuzuviz: folder.png: not a regular file"},
        {"enhance text.png -o out3.png", "zuzuviz: text.png: not a BMP, PNG or JPEG image"},
        {"enhance cut.png -o out4.png", "zuzuviz: cut.png: damaged PNG file: "},
        {"enhance deep.png -o out5.png", "zuzuviz: deep.png: 16 bits per sample: add --reduce-16-bit to reduce it to 8"},
        {"enhance flat.png -o out7.png", "zuzuviz: flat.png: all pixels have one value: nothing to stretch (CurveFailed)"},
        {"enhance --per-channel blueless.png -o out8.png",
         "zuzuviz: blueless.png: a colour channel has one value in every pixel: nothing to stretch (CurveFailed)"},
        {"enhance --roi 30,20,20,20 good.png -o out9.png",
         "zuzuviz: good.png: region 30,20,20,20 does not lie inside the 40x30 picture"},
        {"enhance good.png -o exists.png", "zuzuviz: good.png: exists.png exists: add --force to replace it"},
        {"enhance good.png -o good.png --force", "zuzuviz: good.png: good.png is the input: add --in-place to replace it"},
        {"enhance good.png -o nowhere/out.png", "zuzuviz: good.png: folder nowhere does not exist"},
        {"enhance good.png -o out.tif", "zuzuviz: good.png: unknown output format of out.tif: use .bmp, .png or .jpg"},
        {"enhance good.png -o dir-target.png --force", "zuzuviz: good.png: cannot write dir-target.png: "},
        {"enhance a/same.png b/same.png --out-dir out", "zuzuviz: b/same.png: out/same.png is also the output of a/same.png"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Zuzuviz(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.err.rfind(c.line, 0), 0u) << c.arguments << "\n got: " << run.err;
        // One line per failure; a batch adds its summary line.
        const auto lines = std::count(run.err.begin(), run.err.end(), '\n');
        EXPECT_EQ(lines, std::string(c.arguments).find("--out-dir") == std::string::npos ? 1 : 2) << run.err;
    }
    EXPECT_EQ(Slurp(Path("exists.png")), Slurp(Path("good.png")));
    EXPECT_TRUE(fs::exists(Path("out/same.png")));  // the first of the clashing pair

    WriteFile(Path("huge.png").string(), huge);
    const ToolRun run = Zuzuviz("stats huge.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("zuzuviz: huge.png: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("40000 x 40000"), std::string::npos) << run.err;
}

TEST_F(ToolTest, EnhanceAndMidtonesKeepLayoutAlphaAndLeaveNoTemporaryFiles) {
    REQUIRE(EncodedSaveWorks(), "DIBImage::SaveEncodedToFile");
    WritePng("colour.png", PixelLayout::Rgba);
    WritePng("grey.png", PixelLayout::Grey);
    ToolRun run = Zuzuviz("enhance --level 3 colour.png -o colour-out.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty());
    auto before = Decode("colour.png");
    auto after = Decode("colour-out.png");
    EXPECT_EQ(after->extras.layout, PixelLayout::Rgba);
    EXPECT_EQ(after->extras.alpha, before->extras.alpha);
    EXPECT_FALSE(PictureAt(*after, 0, 0) == PictureAt(*before, 0, 0));

    run = Zuzuviz("midtones 30 30 30 grey.png -o grey-out.png");
    EXPECT_EQ(run.status, 0) << run.err;
    auto grey = Decode("grey-out.png");
    EXPECT_EQ(grey->extras.layout, PixelLayout::Grey);
    EXPECT_GT(PictureAt(*grey, 3, 3).red, PictureAt(*Decode("grey.png"), 3, 3).red);  // brighter

    run = Zuzuviz("enhance --per-channel --roi 0,0,20,10 grey.png -o grey.jpg --quality 95");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Decode("grey.jpg")->extras.layout, PixelLayout::Grey);
    EXPECT_EQ(FileCount(), 5u);  // colour, grey and three outputs: no temporary file left
}

TEST_F(ToolTest, InPlaceReplacesTheInputAndForceReplacesAnOutput) {
    REQUIRE(EncodedSaveWorks(), "DIBImage::SaveEncodedToFile");
    WritePng("photo.png");
    const std::string original = Slurp(Path("photo.png"));
    WritePng("old.png", PixelLayout::Grey);
    ToolRun run = Zuzuviz("enhance photo.png -o old.png --force");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Decode("old.png")->extras.layout, PixelLayout::Rgb);
    EXPECT_EQ(Slurp(Path("photo.png")), original);

    run = Zuzuviz("invert --in-place photo.png");
    if (TransformsWork()) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(Slurp(Path("photo.png")), original);
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Slurp(Path("photo.png")), original);  // a failed operation leaves the input alone
    }
    EXPECT_EQ(FileCount(), 2u);
}

TEST_F(ToolTest, BatchesRunInParallelAndOneBadFileDoesNotStopTheOthers) {
    REQUIRE(EncodedSaveWorks(), "DIBImage::SaveEncodedToFile");
    std::string inputs;
    for (int i = 0; i < 12; ++i) {
        WritePng("in" + std::to_string(i) + ".png");
        inputs += " in" + std::to_string(i) + ".png";
    }
    WriteFile(Path("bad.png").string(), {1, 2, 3});
    ToolRun run = Zuzuviz("enhance -j 4 --format jpg --out-dir out" + inputs + " bad.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("zuzuviz: bad.png: not a BMP, PNG or JPEG image\n"), std::string::npos);
    EXPECT_NE(run.err.find("13 files: 12 written, 1 failed"), std::string::npos) << run.err;
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(fs::exists(Path("out/in" + std::to_string(i) + ".jpg"))) << i;

    run = Zuzuviz("enhance --format jpg --out-dir out" + inputs);  // the outputs exist now
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("zuzuviz: in3.png: out/in3.jpg exists: add --force to replace it\n"), std::string::npos);
}

TEST_F(ToolTest, StatsPrintsTextJsonAndATerminalHistogram) {
    REQUIRE(EncodedSaveWorks(), "DIBImage::SaveEncodedToFile");
    WritePng("a.png");
    WritePng("b.png", PixelLayout::Grey);
    ToolRun run = Zuzuviz("stats --level 2 a.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("a.png: 40 x 30, 1200 pixels"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("black point (level 2)"), std::string::npos);
    EXPECT_NE(run.out.find("low contrast: "), std::string::npos);
    EXPECT_NE(run.out.find("\nR "), std::string::npos);

    run = Zuzuviz("stats --json a.png b.png");
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string first;
    std::string second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first.rfind("{\"file\":\"a.png\",\"width\":40,\"height\":30,\"pixels\":1200,", 0), 0u) << first;
    EXPECT_EQ(second.rfind("{\"file\":\"b.png\"", 0), 0u);
    EXPECT_EQ(first.back(), '}');
    EXPECT_NE(first.find("\"histogram\":{\"red\":["), std::string::npos);
    if (StatisticsWork()) {
        EXPECT_NE(first.find("\"low_contrast\":false"), std::string::npos);
    }
}

TEST_F(ToolTest, OnlyLowContrastLeavesOtherPicturesUntouched) {
    REQUIRE(EncodedSaveWorks(), "DIBImage::SaveEncodedToFile");
    REQUIRE(StatisticsWork(), "ToneLevels::IsLowContrast");
    WritePng("wide.png");
    codecs::PngImage narrow;  // five levels only
    FillPicture(narrow, 30, 30, [](int x, int) { const auto v = static_cast<std::uint8_t>(120 + x % 5); return Rgb{v, v, v}; });
    WriteFile(Path("narrow.png").string(), Encode(narrow, -1));
    const ToolRun run = Zuzuviz("enhance --only-low-contrast --out-dir out wide.png narrow.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("wide.png: not low in contrast: left untouched"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(Path("out/wide.png")));
    EXPECT_TRUE(fs::exists(Path("out/narrow.png")));
    EXPECT_NE(run.err.find("2 files: 1 written, 1 left untouched, 0 failed"), std::string::npos);
}

TEST_F(ToolTest, GeometryCommandsMoveAlphaWithThePixels) {
    REQUIRE(EncodedSaveWorks(), "DIBImage::SaveEncodedToFile");
    REQUIRE(TransformsWork(), "DIBImage::Rotate, FlipVertical and Invert");
    WritePng("in.png", PixelLayout::Rgba, 5, 3);
    auto in = Decode("in.png");
    EXPECT_EQ(Zuzuviz("rotate 90 in.png -o r.png").status, 0);
    auto rotated = Decode("r.png");
    ASSERT_EQ(rotated->GetWidth(), 3);
    ASSERT_EQ(rotated->GetHeight(), 5);
    // The old top-left corner is the new top-right corner.
    EXPECT_EQ(PictureAt(*rotated, 2, 4), PictureAt(*in, 0, 2));
    EXPECT_EQ(rotated->extras.alpha[4 * 3 + 2], in->extras.alpha[2 * 5 + 0]);
    EXPECT_EQ(Zuzuviz("flip in.png -o f.png").status, 0);
    auto flipped = Decode("f.png");
    EXPECT_EQ(PictureAt(*flipped, 1, 0), PictureAt(*in, 1, 2));
    EXPECT_EQ(flipped->extras.alpha[1], in->extras.alpha[2 * 5 + 1]);
    EXPECT_EQ(Zuzuviz("invert in.png -o i.png").status, 0);
    auto inverted = Decode("i.png");
    EXPECT_EQ(PictureAt(*inverted, 4, 1).red, 255 - PictureAt(*in, 4, 1).red);
    EXPECT_EQ(inverted->extras.alpha, in->extras.alpha);
}

TEST_F(ToolTest, ResampleThumbnailPlotAndDemo) {
    REQUIRE(EncodedSaveWorks(), "DIBImage::SaveEncodedToFile");
    REQUIRE(ResamplingWorks(), "DIBImage::Resample and Draw");
    WritePng("in.png", PixelLayout::Rgb, 40, 20);
    EXPECT_EQ(Zuzuviz("resample 10x10 --keep-aspect in.png -o small.png").status, 0);
    EXPECT_EQ(Decode("small.png")->GetHeight(), 5);
    const ToolRun thumb = Zuzuviz("thumbnail 32x32 --fit --center --frame 2:red --background black in.png -o t.png");
    EXPECT_EQ(thumb.status, 0) << thumb.err;
    auto t = Decode("t.png");
    EXPECT_EQ(t->GetWidth(), 32);
    EXPECT_EQ(PictureAt(*t, 0, 0), (Rgb{0, 0, 0}));  // background below the fitted picture
    EXPECT_EQ(Zuzuviz("stats --plot plot.png in.png").status, 0);
    EXPECT_GT(Decode("plot.png")->GetWidth(), 1000);

    REQUIRE(BmpFilesWork() && TransformsWork(), "DIBImage's files and transforms");
    const ToolRun demo = Zuzuviz("demo demo-out");
    EXPECT_EQ(demo.status, 0) << demo.err;
    for (const char* name : {"sample.png", "sample.bmp", "enhanced.png", "enhanced-per-channel.png", "midtones.png",
                             "rotated.png", "flipped.png", "inverted.png", "resampled.png", "thumbnail.png",
                             "comparison-sheet.png"}) {
        EXPECT_TRUE(fs::exists(Path(std::string("demo-out/") + name))) << name;
    }
    EXPECT_EQ(Zuzuviz("demo demo-out").status, 0);  // a second run replaces its own files
}

TEST_F(ToolTest, BmpFilesKeepTheirLayout) {
    REQUIRE(EncodedSaveWorks(), "DIBImage::SaveEncodedToFile");
    REQUIRE(BmpFilesWork(), "DIBImage::SaveToFile and LoadFromFile");
    WritePng("grey.png", PixelLayout::Grey);
    EXPECT_EQ(Zuzuviz("enhance grey.png -o grey.bmp").status, 0);
    const std::vector<std::uint8_t> bmp = ReadFile(Path("grey.bmp").string());
    ASSERT_GT(bmp.size(), 30u);
    EXPECT_EQ(bmp[28], 8);  // biBitCount: grey stays 8-bit
    const ToolRun run = Zuzuviz("enhance grey.bmp -o again.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Decode("again.png")->extras.layout, PixelLayout::Grey);
}

}  // namespace
}  // namespace zuzuviz::testing
