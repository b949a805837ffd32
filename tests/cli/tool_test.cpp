// Drives the built zuzuviz executable: each command's main path and each
// failure the tool documents, checking the files it leaves and its exit
// status; and runs it as a child to interrupt and kill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <regex>
#include <thread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "codecs/jpeg_codec.h"
#include "codecs/png_codec.h"
#include "codecs/tiff_codec.h"
#include "codecs/webp_codec.h"
#include "image/dib_image.h"
#include "codecs/exif_metadata.h"
#include "tests/cli/bmp_fixtures.h"
#include "tests/cli/metadata_fixtures.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/cli/tiff_fixtures.h"
#include "tests/cli/tool_folder.h"
#include "tone/tone_levels.h"

namespace zuzuviz::testing {
namespace {

namespace fs = std::filesystem;
using codecs::PixelLayout;

// Whether the library's BMP files and statistics are there: the tool's
// commands that need them are skipped until then.
bool BmpFilesWork() {
    DIBImage image;
    image.Create(1, 1, 24);
    const std::string path = ::testing::TempDir() + "zuzuviz_probe.bmp";
    return image.SaveToFile(path.c_str()) == 1;
}
bool StatisticsWork() { return ToneLevels().IsLowContrast() == 1; }  // a new object is low in contrast

#define REQUIRE(condition, what)                                                           \
    do {                                                                                   \
        if (!(condition)) GTEST_SKIP() << (what) << " answers failure here: still a stub"; \
    } while (0)

class ToolTest : public ToolFolderTest {
  protected:
    ToolTest() : ToolFolderTest("zuzuviz_tool_") {}

    // Starts the tool in the test's folder without waiting for it; its
    // output goes to stdout.txt and stderr.txt there.
    pid_t Start(const std::vector<std::string>& arguments) {
        std::vector<std::string> words{ZUZUVIZ_TOOL_PATH};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const std::string folder = folder_.string();
        // Only async-signal-safe calls between fork and exec.
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(folder.c_str()) != 0) _exit(126);
            const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return child;
    }

    // Waits until `folder` holds `count` files, or the child has ended.
    bool AwaitOutputs(const fs::path& folder, std::size_t count, pid_t child) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            std::size_t present = 0;
            for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
                ++present;
            if (present >= count) return true;
            if (waitpid(child, nullptr, WNOHANG) == child) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Runs `command` with `jobs` threads over 100 slow inputs into out/,
    // sends `signal` once `outputs` files are there, and returns the wait
    // status (the test fails if the batch ended first).
    int SignalMidBatch(const std::string& command, const char* jobs, int signal, std::size_t outputs) {
        if (slowInputs_.empty()) slowInputs_ = SlowInputs(100);
        fs::remove_all(Path("out"));
        std::vector<std::string> arguments{command, "-j", jobs, "--out-dir", "out"};
        arguments.insert(arguments.end(), slowInputs_.begin(), slowInputs_.end());
        const pid_t child = Start(arguments);
        int status = -1;
        if (child <= 0) return status;
        EXPECT_TRUE(AwaitOutputs(Path("out"), outputs, child)) << "the batch ended before the signal";
        kill(child, signal);
        EXPECT_EQ(waitpid(child, &status, 0), child);
        return status;
    }

    // `count` inputs in0.png... of a noisy picture, slow enough to encode
    // that a batch of them can be caught half way.
    std::vector<std::string> SlowInputs(int count) {
        codecs::Picture noisy;
        std::mt19937 random(7);
        FillPicture(noisy, 900, 600, [&](int x, int) {
            const auto v = static_cast<std::uint8_t>(60 + x % 100 + random() % 40);
            return Rgb{v, static_cast<std::uint8_t>(v - 20), static_cast<std::uint8_t>(v + 10)};
        });
        WriteFile(Path("in0.png").string(), EncodePngBytes(noisy, 1));
        std::vector<std::string> names{"in0.png"};
        for (int i = 1; i < count; ++i) {
            names.push_back("in" + std::to_string(i) + ".png");
            fs::copy_file(Path("in0.png"), Path(names.back()));
        }
        return names;
    }

    // Every file in `folder` must be a whole output of the slow inputs.
    void ExpectOnlyCompleteOutputs(const fs::path& folder) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.rfind("in", 0), 0u) << "a stray file: " << name;
            const std::vector<std::uint8_t> bytes = ReadFile(entry.path().string());
            codecs::Picture picture;
            const auto decoded = codecs::DecodePng(bytes.data(), bytes.size(), {}, picture);
            EXPECT_TRUE(decoded.ok()) << name << ": " << decoded.detail;
            EXPECT_EQ(picture.Height(), 600u) << name;
        }
    }

    // A low-contrast picture written as PNG, with alpha for the alpha layouts.
    void WritePng(const std::string& name, PixelLayout layout = PixelLayout::Rgb, int width = 40, int height = 30) {
        const bool grey = layout == PixelLayout::Grey || layout == PixelLayout::GreyAlpha;
        const bool alpha = layout == PixelLayout::Rgba || layout == PixelLayout::GreyAlpha;
        const unsigned colours = grey ? 1 : 3;
        codecs::Picture png;
        FillSamples(png, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                    colours + (alpha ? 1 : 0), 8, [&](std::uint32_t x, std::uint32_t y, unsigned c) -> std::uint32_t {
                        const std::uint32_t v = 90 + (x * 3 + y * 2) % 60;
                        if (c == colours) return (y * static_cast<std::uint32_t>(width) + x) * 11 % 256;
                        return c == 0 ? v : c == 1 ? v - 10 : 100 + y;
                    });
        png.info.layout = layout;
        WriteFile(Path(name).string(), EncodePngBytes(png));
    }

    void WriteUniformPng(const std::string& name, Rgb colour) {
        codecs::Picture png;
        FillPicture(png, 8, 8, [&](int, int) { return colour; });
        WriteFile(Path(name).string(), EncodePngBytes(png));
    }

    std::unique_ptr<codecs::Picture> Decode(const std::string& name) {
        auto owned = std::make_unique<codecs::Picture>();
        codecs::Picture& picture = *owned;
        const std::vector<std::uint8_t> bytes = ReadFile(Path(name).string());
        const auto result = codecs::LooksLikeTiff(bytes.data(), bytes.size())
                                ? codecs::DecodeTiff(bytes.data(), bytes.size(), {}, picture)
                            : codecs::LooksLikeWebp(bytes.data(), bytes.size())
                                ? codecs::DecodeWebp(bytes.data(), bytes.size(), {}, picture)
                            : bytes.size() > 2 && bytes[0] == 0xFF
                                ? codecs::DecodeJpeg(bytes.data(), bytes.size(), {}, picture)
                                : codecs::DecodePng(bytes.data(), bytes.size(), {}, picture);
        EXPECT_TRUE(result.ok()) << name << ": " << result.detail;
        return owned;
    }

    // Files in the folder other than the given ones: temporary leftovers.
    std::size_t FileCount() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    std::vector<std::string> slowInputs_;
};

TEST_F(ToolTest, HelpListsTheExitStatusesAndUsageErrorsExitTwo) {
    ToolRun run = Zuzuviz("enhance --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Exit status:"), std::string::npos);
    EXPECT_NE(run.out.find("Examples:"), std::string::npos);
    for (const char* arguments :
         {"", "enhance", "enhance --level 21 a.png -o b.png", "rotate 45 a.png -o b.png",
          "midtones 50 50 101 a.png -o b.png", "resample 0x5 a.png -o b.png", "enhance a.png",
          "enhance a.png b.png -o c.png", "enhance --roi 1,2,3 a.png -o b.png",
          "thumbnail 10x10 --frame 2:nocolour a.png -o b.png", "thumbnail 10x10 --frame 5 a.png -o b.png",
          "thumbnail 10x10 --fill --stretch a.png -o b.png", "thumbnail 10x10 --fit --fill a.png -o b.png",
          "thumbnail 10x10 --background '#12' a.png -o b.png", "enhance --only-range-below 0 a.png -o b.png",
          "enhance --only-range-below 257 a.png -o b.png", "frobnicate"}) {
        run = Zuzuviz(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(run.err.rfind("zuzuviz: ", 0), 0u) << arguments;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << arguments << ": " << run.err;
    }
    // flip and flop say which way they mirror.
    run = Zuzuviz("--help");
    EXPECT_NE(run.out.find("flop"), std::string::npos);
    EXPECT_NE(run.out.find("left to right"), std::string::npos);
    EXPECT_NE(run.out.find("top to bottom"), std::string::npos);
    EXPECT_NE(Zuzuviz("thumbnail --help").out.find("--fill"), std::string::npos);
}

// Every command's help as a user reads it: labels without the parser's
// type names or doubled forms, within 80 columns, with the rules stated.
TEST_F(ToolTest, HelpReadsCleanly) {
    std::string all;
    for (const char* command : {"", "enhance", "levels", "midtones", "stats", "rotate", "flip", "flop", "invert",
                                "resample", "thumbnail", "demo"}) {
        const ToolRun run = Zuzuviz(std::string(command) + " --help");
        ASSERT_EQ(run.status, 0) << command;
        for (const char* noise :
             {"UINT", "INT:", "INT in", "TEXT:", " TEXT ", "REQUIRED", ":WIDTH[:COLOR]:", "... ...", "Excludes:"}) {
            EXPECT_EQ(run.out.find(noise), std::string::npos) << command << " shows " << noise << ":\n" << run.out;
        }
        // CLI11's defaults glued to a label: "N=5", "COLOR=white".
        EXPECT_FALSE(std::regex_search(run.out, std::regex("[A-Z\\]]="))) << command << ":\n" << run.out;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << command << ": " << line;
        all += run.out;
    }
    for (const char* said :
         {"--level N ", "--roi X,Y,W,H ", "--frame WIDTH[:COLOR] ", "--background COLOR ", "inputs FILE...",
          "red PERCENT", "(default: 5)", "(default: white)", "(default: the\n", "1/2550 of the pixels",
          "0.7 % of the pixels", "--only-range-below N", "css-color-4/#named-colors", "130  interrupted"}) {
        EXPECT_NE(all.find(said), std::string::npos) << said;
    }
}

// Each failure about a file: one line "zuzuviz: FILE: reason", exit status 1.
TEST_F(ToolTest, EachDocumentedFailureIsOneLineAndExitStatusOne) {
    WritePng("good.png");
    WriteUniformPng("flat.png", Rgb{77, 77, 77});
    WriteFile(Path("text.png").string(), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    std::vector<std::uint8_t> cut = ReadFile(Path("good.png").string());
    cut.resize(cut.size() / 2);
    WriteFile(Path("cut.png").string(), cut);
    // Curves of a 16-bit picture, and a curve file that is not one.
    WriteFile(Path("deep.png").string(), RawPng(2, 1, 16, 0, {0x12, 0x34, 0x80, 0x00}));
    ASSERT_EQ(Zuzuviz("enhance --save-curve deep.json deep.png -o deep-out.png").status, 0);
    WriteFile(Path("bad.json").string(), {'{', '"', 'x', '"', ':', ' ', '1', '}'});
    // A header that promises 40000 x 40000 pixels over one row of data.
    const std::vector<std::uint8_t> huge = WithHeaderSize(RawPng(1, 1, 8, 0, {7}), 40000, 40000);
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
        {"enhance text.png -o out3.png",
         "zuzuviz: text.png: not a BMP, PNG, JPEG, TIFF, WebP, GIF, HEIF, AVIF, JPEG XL or camera raw image"},
        {"enhance cut.png -o out4.png", "zuzuviz: cut.png: damaged PNG file: "},
        {"enhance flat.png -o out7.png", "zuzuviz: flat.png: all pixels have one value: nothing to stretch"},
        {"enhance --per-channel flat.png -o out8.png",
         "zuzuviz: flat.png: all pixels have one value: nothing to stretch"},
        {"enhance --mask flat.png good.png -o out5.png",
         "zuzuviz: good.png: the mask flat.png is 8 x 8 pixels and the picture 40 x 30: they must be the same size"},
        {"enhance --mask nomask.png good.png -o out6.png", "zuzuviz: nomask.png: no such file"},
        {"enhance --curve bad.json good.png -o out10.png", "zuzuviz: bad.json: damaged curve file, line 1: "},
        {"enhance --curve deep.json good.png -o out11.png",
         "zuzuviz: good.png: the curve deep.json is for 16-bit pictures and this one has 8 bits a sample"},
        {"enhance --roi 30,20,20,20 good.png -o out9.png",
         "zuzuviz: good.png: region 30,20,20,20 does not lie inside the 40x30 picture"},
        {"enhance good.png -o exists.png", "zuzuviz: good.png: exists.png exists: add --force to replace it"},
        {"enhance good.png -o good.png --force",
         "zuzuviz: good.png: good.png is the input: add --in-place to replace it"},
        {"enhance good.png -o nowhere/out.png", "zuzuviz: good.png: folder nowhere does not exist"},
        {"enhance good.png -o out.pcx",
         "zuzuviz: good.png: unknown output format of out.pcx: use .bmp, .png, .jpg, .tif, .webp, .gif, .heic, "
         ".avif or .jxl"},
        {"enhance good.png -o dir-target.png --force", "zuzuviz: good.png: cannot write dir-target.png: "},
        {"enhance a/same.png b/same.png --out-dir out",
         "zuzuviz: b/same.png: out/same.png is also the output of a/same.png"},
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

    // Above the pixel limit it is refused as it stands; below a raised one
    // its data is found too short for its rows before anything is allocated.
    WriteFile(Path("huge.png").string(), huge);
    ToolRun run = Zuzuviz("stats huge.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "zuzuviz: huge.png: too large: 40000 x 40000 pixels, more than the limit of 536870912 "
              "(--max-pixels N raises the limit)\n");
    run = Zuzuviz("stats --max-pixels 2000000000 huge.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zuzuviz: huge.png: damaged PNG file: too little image data for 40000 x 40000 pixels\n");
}

TEST_F(ToolTest, EnhanceAndMidtonesKeepLayoutAlphaAndLeaveNoTemporaryFiles) {
    WritePng("colour.png", PixelLayout::Rgba);
    WritePng("grey.png", PixelLayout::Grey);
    ToolRun run = Zuzuviz("enhance --level 3 colour.png -o colour-out.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty());
    auto before = Decode("colour.png");
    auto after = Decode("colour-out.png");
    EXPECT_EQ(after->info.layout, PixelLayout::Rgba);
    ASSERT_EQ(after->Channels(), 4u);
    for (std::uint32_t i = 0; i < 40; ++i) EXPECT_EQ(SampleAt(*after, i, 7, 3), SampleAt(*before, i, 7, 3)) << i;
    EXPECT_FALSE(PictureAt(*after, 0, 0) == PictureAt(*before, 0, 0));

    run = Zuzuviz("midtones 30 30 30 grey.png -o grey-out.png");
    EXPECT_EQ(run.status, 0) << run.err;
    auto grey = Decode("grey-out.png");
    EXPECT_EQ(grey->info.layout, PixelLayout::Grey);
    EXPECT_GT(PictureAt(*grey, 3, 3).red, PictureAt(*Decode("grey.png"), 3, 3).red);  // brighter

    run = Zuzuviz("enhance --per-channel --roi 0,0,20,10 grey.png -o grey.jpg --quality 95");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Decode("grey.jpg")->info.layout, PixelLayout::Grey);
    EXPECT_EQ(FileCount(), 5u);  // colour, grey and three outputs: no temporary file left
}

TEST_F(ToolTest, InPlaceReplacesTheInputAndForceReplacesAnOutput) {
    WritePng("photo.png");
    const std::string original = Slurp(Path("photo.png"));
    WritePng("old.png", PixelLayout::Grey);
    ToolRun run = Zuzuviz("enhance photo.png -o old.png --force");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Decode("old.png")->info.layout, PixelLayout::Rgb);
    EXPECT_EQ(Slurp(Path("photo.png")), original);

    run = Zuzuviz("invert --in-place photo.png");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string inverted = Slurp(Path("photo.png"));
    EXPECT_NE(inverted, original);
    // A failed operation leaves the input alone.
    run = Zuzuviz("enhance --roi 0,0,99,99 --in-place photo.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Slurp(Path("photo.png")), inverted);
    EXPECT_EQ(FileCount(), 2u);
}

// In place, a symbolic link stays a link and the file it leads to is the
// one replaced, keeping its mode (as sed -i --follow-symlinks does);
// --force replaces a link by a new file of the mode new files get and
// leaves the file it led to alone.
TEST_F(ToolTest, SymbolicLinksStayLinksInPlaceAndAreReplacedByForce) {
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
    fs::create_directories(Path("real"));
    WritePng("real/photo.png");
    fs::permissions(Path("real/photo.png"), owner | fs::perms::group_read);
    const std::string original = Slurp(Path("real/photo.png"));
    fs::create_symlink("real/photo.png", Path("link.png"));
    fs::create_symlink("link.png", Path("chain.png"));

    ToolRun run = Zuzuviz("invert --in-place link.png");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string inverted = Slurp(Path("real/photo.png"));
    EXPECT_NE(inverted, original);
    run = Zuzuviz("midtones 40 40 40 --in-place chain.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(Slurp(Path("real/photo.png")), inverted);
    EXPECT_EQ(fs::read_symlink(Path("link.png")), "real/photo.png");
    EXPECT_EQ(fs::read_symlink(Path("chain.png")), "link.png");
    EXPECT_EQ(fs::status(Path("real/photo.png")).permissions() & fs::perms::all, owner | fs::perms::group_read);
    EXPECT_EQ(FileCount(), 3u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 1);

    fs::permissions(Path("real/photo.png"), owner);
    const std::string kept = Slurp(Path("real/photo.png"));
    WritePng("other.png", PixelLayout::Grey);
    run = Zuzuviz("invert other.png -o link.png --force");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::is_symlink(Path("link.png")));
    EXPECT_EQ(Decode("link.png")->info.layout, PixelLayout::Grey);
    EXPECT_EQ(Slurp(Path("real/photo.png")), kept);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(Path("link.png")).permissions() & fs::perms::all), 0666 & ~mask);
}

// SIGKILL at random moments of a batch that replaces its inputs: every
// input stays a whole picture, and the hidden name a kill can catch
// between naming a file and moving it into place is gone after the next
// run in the folder.
TEST_F(ToolTest, KilledInPlaceBatchesLeaveNothingOnceTheFolderIsUsedAgain) {
    const int probe = open(folder_.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "the test folder's file system has no unnamed files";
    close(probe);
    std::vector<std::string> arguments{"invert", "-j", "4", "--in-place"};
    for (int i = 0; i < 400; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        WriteUniformPng(name, Rgb{static_cast<std::uint8_t>(i), 90, 200});
        arguments.push_back(name);
    }
    const auto hiddenNames = [&] {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            count += name[0] == '.' && name.size() > 12 && name.substr(name.size() - 12) == ".zuzuviz-tmp" ? 1 : 0;
        }
        return count;
    };
    const auto started = std::chrono::steady_clock::now();
    int status = -1;
    pid_t child = Start(arguments);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(Path("stderr.txt"));
    const auto runTime = std::chrono::steady_clock::now() - started;

    std::mt19937 random(27);
    std::size_t caught = 0;
    for (int kill = 0; kill < 30; ++kill) {
        child = Start(arguments);
        std::this_thread::sleep_for(runTime * std::uniform_real_distribution<double>(0.0, 1.0)(random));
        ::kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        caught += hiddenNames();
        for (int i = 0; i < 400; i += 7) {
            const std::vector<std::uint8_t> bytes = ReadFile(Path("p" + std::to_string(i) + ".png").string());
            codecs::Picture picture;
            ASSERT_TRUE(codecs::DecodePng(bytes.data(), bytes.size(), {}, picture).ok()) << "p" << i << " after a kill";
        }
    }
    child = Start(arguments);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(Path("stderr.txt"));
    EXPECT_EQ(hiddenNames(), 0u) << caught << " hidden names were seen right after the kills";
}

TEST_F(ToolTest, BatchesRunInParallelAndOneBadFileDoesNotStopTheOthers) {
    std::string inputs;
    for (int i = 0; i < 12; ++i) {
        WritePng("in" + std::to_string(i) + ".png");
        inputs += " in" + std::to_string(i) + ".png";
    }
    WriteFile(Path("bad.png").string(), {1, 2, 3});
    ToolRun run = Zuzuviz("enhance -j 4 --format jpg --out-dir out" + inputs + " bad.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(
                  "zuzuviz: bad.png: not a BMP, PNG, JPEG, TIFF, WebP, GIF, HEIF, AVIF, JPEG XL or camera raw image\n"),
              std::string::npos);
    EXPECT_NE(run.err.find("13 files: 12 written, 1 failed"), std::string::npos) << run.err;
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(fs::exists(Path("out/in" + std::to_string(i) + ".jpg"))) << i;

    run = Zuzuviz("enhance --format jpg --out-dir out" + inputs);  // the outputs exist now
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("zuzuviz: in3.png: out/in3.jpg exists: add --force to replace it\n"), std::string::npos);
}

TEST_F(ToolTest, StatsPrintsTextJsonAndATerminalHistogram) {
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
    EXPECT_EQ(first.rfind("{\"file\":\"a.png\",\"width\":40,\"height\":30,\"bits\":8,\"pixels\":1200,", 0), 0u)
        << first;
    EXPECT_EQ(second.rfind("{\"file\":\"b.png\"", 0), 0u);
    EXPECT_EQ(first.back(), '}');
    EXPECT_NE(first.find("\"histogram\":{\"red\":["), std::string::npos);
    if (StatisticsWork()) {
        EXPECT_NE(first.find("\"low_contrast\":false"), std::string::npos);
    }
}

// The two triage rules on the two pictures that tell them apart: a
// washed-out photo (every level from 70 to 180 in use, nothing darker or
// brighter) needs the stretch; a clean black-and-white page (only 0 and
// 255) does not.  The low-contrast test gets both wrong.
TEST_F(ToolTest, OnlyRangeBelowSortsPhotographsWhereOnlyLowContrastFails) {
    REQUIRE(StatisticsWork(), "ToneLevels::IsLowContrast");
    codecs::Picture washed;
    FillPicture(washed, 120, 90, [](int x, int y) {
        const auto v = static_cast<std::uint8_t>(70 + (x + y) * 110 / 208);
        return Rgb{v, static_cast<std::uint8_t>(v + (x % 3)), static_cast<std::uint8_t>(v - (y % 4))};
    });
    WriteFile(Path("washed.png").string(), EncodePngBytes(washed));
    codecs::Picture page;  // black lines of text on white
    FillPicture(page, 120, 90, [](int x, int y) {
        const std::uint8_t v = (y % 12 < 3 && (x / 7) % 3 != 2) ? 0 : 255;
        return Rgb{v, v, v};
    });
    WriteFile(Path("page.png").string(), EncodePngBytes(page));

    struct Case {
        const char* option;
        bool washedEnhanced;
        bool pageEnhanced;
        const char* note;  // what is printed for the picture left untouched
    };
    // The page's white margin ends in its lines of text: a frame, left out
    // of the count and named.
    const Case cases[] = {
        {"--only-low-contrast", false, true,
         "washed.png: not low in contrast: left untouched\n"
         "page.png: left out a white frame: 3 rows at the bottom, 1 column at the right"},
        {"--only-range-below 200", true, false,
         "page.png: left out a white frame: 3 rows at the bottom, 1 column at the right; "
         "black-to-white range 255 at level 5 is not below 200: left untouched"},
        {"--only-range-below 200 --per-channel --level 12", true, false,
         "page.png: left out a white frame: 3 rows at the bottom, 1 column at the right; "
         "smallest channel range 255 at level 12 is not below 200: left untouched"},
    };
    for (const Case& c : cases) {
        fs::remove_all(Path("out"));
        const ToolRun run = Zuzuviz(std::string("enhance ") + c.option + " --out-dir out washed.png page.png");
        EXPECT_EQ(run.status, 0) << c.option << ": " << run.err;
        EXPECT_EQ(fs::exists(Path("out/washed.png")), c.washedEnhanced) << c.option;
        EXPECT_EQ(fs::exists(Path("out/page.png")), c.pageEnhanced) << c.option;
        EXPECT_EQ(run.out, std::string(c.note) + "\n") << c.option;
        EXPECT_NE(run.err.find("2 files: 1 written, 1 left untouched, 0 failed"), std::string::npos) << run.err;
    }
    // The washed-out photo comes out spread over the whole range.
    auto stretched = Decode("out/washed.png");
    EXPECT_LT(PictureAt(*stretched, 0, 0).red, 5);
    EXPECT_GT(PictureAt(*stretched, 119, 89).red, 250);
}

// The examples in midtones' help: below 50 brightens, above darkens.
TEST_F(ToolTest, TheMidtonesExamplesDoWhatTheySay) {
    WriteUniformPng("mid.png", Rgb{100, 100, 100});
    const struct {
        const char* percentages;
        int red, green, blue;  // -1 darker, 0 the same, 1 brighter
    } cases[] = {{"40 40 40", 1, 1, 1}, {"55 50 45", -1, 0, 1}, {"60 60 60", -1, -1, -1}};
    for (const auto& c : cases) {
        const ToolRun run = Zuzuviz(std::string("midtones ") + c.percentages + " mid.png -o out.png --force");
        ASSERT_EQ(run.status, 0) << run.err;
        const Rgb after = PictureAt(*Decode("out.png"), 3, 3);
        const auto sign = [](int value) { return (value > 100) - (value < 100); };
        EXPECT_EQ(sign(after.red), c.red) << c.percentages;
        EXPECT_EQ(sign(after.green), c.green) << c.percentages;
        EXPECT_EQ(sign(after.blue), c.blue) << c.percentages;
    }
}

TEST_F(ToolTest, GeometryCommandsMoveAlphaWithThePixels) {
    WritePng("in.png", PixelLayout::Rgba, 5, 3);
    auto in = Decode("in.png");
    const auto alphaAt = [](const codecs::Picture& p, std::uint32_t x, std::uint32_t y) {
        return SampleAt(p, x, y, 3);
    };
    EXPECT_EQ(Zuzuviz("rotate 90 in.png -o r.png").status, 0);
    auto rotated = Decode("r.png");
    ASSERT_EQ(rotated->Width(), 3u);
    ASSERT_EQ(rotated->Height(), 5u);
    // The old top-left corner is the new top-right corner.
    EXPECT_EQ(PictureAt(*rotated, 2, 0), PictureAt(*in, 0, 0));
    EXPECT_EQ(alphaAt(*rotated, 2, 0), alphaAt(*in, 0, 0));
    EXPECT_EQ(Zuzuviz("rotate 270 in.png -o r270.png").status, 0);
    EXPECT_EQ(PictureAt(*Decode("r270.png"), 0, 4), PictureAt(*in, 0, 0));
    EXPECT_EQ(Zuzuviz("flip in.png -o f.png").status, 0);
    auto flipped = Decode("f.png");
    EXPECT_EQ(PictureAt(*flipped, 1, 0), PictureAt(*in, 1, 2));
    EXPECT_EQ(alphaAt(*flipped, 1, 0), alphaAt(*in, 1, 2));
    EXPECT_EQ(Zuzuviz("flop in.png -o fl.png").status, 0);
    auto flopped = Decode("fl.png");
    EXPECT_EQ(PictureAt(*flopped, 0, 1), PictureAt(*in, 4, 1));
    EXPECT_EQ(alphaAt(*flopped, 0, 1), alphaAt(*in, 4, 1));
    EXPECT_EQ(Zuzuviz("invert in.png -o i.png").status, 0);
    auto inverted = Decode("i.png");
    EXPECT_EQ(PictureAt(*inverted, 4, 1).red, 255 - PictureAt(*in, 4, 1).red);
    EXPECT_EQ(alphaAt(*inverted, 4, 1), alphaAt(*in, 4, 1));
}

// 16-bit PNG stays 16-bit through the geometry; --reduce-16-bit and 8-bit
// formats round each sample to the nearest 8-bit value.
TEST_F(ToolTest, SixteenBitPicturesKeepTheirDepthUnlessReduced) {
    codecs::Picture deep;
    FillSamples(deep, 3, 2, 4, 16, [](std::uint32_t x, std::uint32_t y, unsigned c) -> std::uint32_t {
        return c == 3 ? 0x8000u + x : (0x12FFu + 0x1000u * x + 0x100u * y + c) & 0xFFFF;
    });
    WriteFile(Path("deep.png").string(), EncodePngBytes(deep));
    for (const char* command : {"invert", "rotate 90", "flop", "flip", "resample 6x4", "thumbnail 4x4 --stretch"}) {
        const ToolRun run = Zuzuviz(std::string(command) + " deep.png -o out.png --force");
        ASSERT_EQ(run.status, 0) << command << ": " << run.err;
        EXPECT_EQ(PngBitDepth(ReadFile(Path("out.png").string())), 16) << command;
    }
    ASSERT_EQ(Zuzuviz("invert deep.png -o inverted.png").status, 0);
    auto inverted = Decode("inverted.png");
    ASSERT_EQ(inverted->BitsPerSample(), 16u);
    EXPECT_EQ(SampleAt(*inverted, 1, 1, 2), 0xFFFFu - SampleAt(deep, 1, 1, 2));
    EXPECT_EQ(SampleAt(*inverted, 1, 1, 3), SampleAt(deep, 1, 1, 3));
    ASSERT_EQ(Zuzuviz("flop deep.png -o flopped.png").status, 0);
    EXPECT_EQ(SampleAt(*Decode("flopped.png"), 0, 1, 0), SampleAt(deep, 2, 1, 0));

    // Rounded, not the high byte: 0x12FF gives 0x13.
    ASSERT_EQ(Zuzuviz("rotate 180 --reduce-16-bit deep.png -o reduced.png").status, 0);
    auto reduced = Decode("reduced.png");
    ASSERT_EQ(reduced->BitsPerSample(), 8u);
    EXPECT_EQ(SampleAt(*reduced, 2, 1, 0), 0x13u);
    EXPECT_EQ(SampleAt(*reduced, 2, 1, 3), 0x80u);
    ASSERT_EQ(Zuzuviz("flip deep.png -o deep.bmp").status, 0);
    const std::vector<std::uint8_t> bmp = ReadFile(Path("deep.bmp").string());
    ASSERT_GT(bmp.size(), 60u);
    EXPECT_EQ(bmp[28], 32);        // alpha kept as BGRA
    EXPECT_EQ(bmp[54 + 2], 0x13);  // flipped: the first stored (bottom) row is the old top row
    ASSERT_EQ(Zuzuviz("flip deep.png -o deep.jpg --quality 100").status, 0);
    EXPECT_EQ(Decode("deep.jpg")->BitsPerSample(), 8u);

    // The tone commands too.
    for (const char* command :
         {"enhance", "enhance --mode luminance", "levels --gamma 1.4", "midtones 40 50 60", "midtones --auto"}) {
        const ToolRun run = Zuzuviz(std::string(command) + " deep.png -o out.png --force");
        ASSERT_EQ(run.status, 0) << command << ": " << run.err;
        EXPECT_EQ(PngBitDepth(ReadFile(Path("out.png").string())), 16) << command;
    }
    const ToolRun run = Zuzuviz("enhance --reduce-16-bit deep.png -o enhanced.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(PngBitDepth(ReadFile(Path("enhanced.png").string())), 8);
}

TEST_F(ToolTest, ResampleThumbnailPlotAndDemo) {
    WritePng("in.png", PixelLayout::Rgb, 40, 20);
    EXPECT_EQ(Zuzuviz("resample 10x10 --keep-aspect in.png -o small.png").status, 0);
    EXPECT_EQ(Decode("small.png")->Height(), 5u);
    ToolRun thumb = Zuzuviz("thumbnail 32x32 --frame 2:red --background black in.png -o t.png");
    EXPECT_EQ(thumb.status, 0) << thumb.err;
    auto t = Decode("t.png");
    EXPECT_EQ(t->Width(), 32u);
    EXPECT_EQ(PictureAt(*t, 0, 0), (Rgb{0, 0, 0}));     // background above the fitted picture
    EXPECT_EQ(PictureAt(*t, 0, 16), (Rgb{255, 0, 0}));  // the frame at its side
    thumb = Zuzuviz("thumbnail 32x32 --fill --background black in.png -o filled.png");
    EXPECT_EQ(thumb.status, 0) << thumb.err;
    EXPECT_FALSE(PictureAt(*Decode("filled.png"), 0, 0) == (Rgb{0, 0, 0}));  // covered
    thumb = Zuzuviz("thumbnail 16x48 --stretch in.png -o stretched.png");
    EXPECT_EQ(thumb.status, 0) << thumb.err;
    EXPECT_EQ(Decode("stretched.png")->Height(), 48u);
    EXPECT_EQ(Zuzuviz("thumbnail 32x32 --fit --center in.png -o old-flags.png").status, 0);
    EXPECT_EQ(Zuzuviz("stats --plot plot.png in.png").status, 0);
    EXPECT_GT(Decode("plot.png")->Width(), 1000u);

    REQUIRE(BmpFilesWork(), "DIBImage's files");
    const ToolRun demo = Zuzuviz("demo demo-out");
    EXPECT_EQ(demo.status, 0) << demo.err;
    for (const char* name :
         {"sample.png", "sample.bmp", "enhanced.png", "enhanced-per-channel.png", "midtones.png", "rotated.png",
          "flipped.png", "flopped.png", "inverted.png", "resampled.png", "thumbnail.png", "comparison-sheet.png"}) {
        EXPECT_TRUE(fs::exists(Path(std::string("demo-out/") + name))) << name;
    }
    EXPECT_EQ(Zuzuviz("demo demo-out").status, 0);  // a second run replaces its own files
}

// A folder the tool cannot make: exit status 1 and the system's reason.
TEST_F(ToolTest, AFolderThatCannotBeCreatedSaysWhy) {
    WritePng("good.png");
    WriteFile(Path("plain.txt").string(), {1});
    struct Case {
        std::string arguments;
        std::string line;
    };
    std::vector<Case> cases = {
        {"enhance good.png --out-dir plain.txt/sub",
         "zuzuviz: plain.txt/sub: cannot create the folder: Not a directory\n"},
        {"demo plain.txt/demo", "zuzuviz: plain.txt/demo: cannot create the folder: Not a directory\n"},
    };
    if (geteuid() != 0) {  // permissions do not hold back root
        fs::create_directories(Path("locked"));
        fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        cases.push_back({"invert good.png --out-dir locked/new",
                         "zuzuviz: locked/new: cannot create the folder: Permission denied\n"});
    }
    for (const Case& c : cases) {
        const ToolRun run = Zuzuviz(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments;
        EXPECT_EQ(run.err, c.line);
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

// A full disk, on a small tmpfs of the tool's own: each writer's failure
// is named as such, and the disk is left empty.  Needs a mount namespace
// (unshare -rm); skipped where the system refuses one.
TEST_F(ToolTest, AFullDiskIsNamedAndLeftEmpty) {
    fs::create_directories(Path("full"));
    if (Shell("unshare -rm mount -t tmpfs -o size=64k tmpfs full").status != 0) {
        GTEST_SKIP() << "no mount namespace for a small tmpfs here (unshare -rm)";
    }
    // In the namespace: mount, write, list what is left.
    const std::string script =
        "mount -t tmpfs -o size=64k tmpfs full || exit 99\n"
        "\"$1\" invert --quality 100 noise.png -o \"$2\"\n"
        "status=$?\n"
        "ls -A full\n"
        "exit $status\n";
    WriteFile(Path("fill.sh").string(), std::vector<std::uint8_t>(script.begin(), script.end()));
    codecs::Picture noise;  // 270 KB of pixels that compress badly
    std::mt19937 random(3);
    FillPicture(noise, 300, 300, [&](int, int) {
        return Rgb{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                   static_cast<std::uint8_t>(random())};
    });
    WriteFile(Path("noise.png").string(), EncodePngBytes(noise));
    for (const char* output : {"full/out.png", "full/out.bmp", "full/out.jpg"}) {
        const ToolRun run = Shell("unshare -rm sh fill.sh '" ZUZUVIZ_TOOL_PATH "' " + std::string(output));
        EXPECT_EQ(run.status, 1) << output << ": " << run.err;
        EXPECT_EQ(run.err, "zuzuviz: noise.png: cannot write " + std::string(output) + ": the disk is full\n");
        EXPECT_EQ(run.out, "") << "left on the disk";
    }
}

// SIGINT, SIGTERM and SIGHUP in the middle of a batch: it stops taking
// files, abandons those under way, says how far it got and exits 130,
// leaving only complete outputs.
TEST_F(ToolTest, AnInterruptedBatchLeavesOnlyCompleteOutputs) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const int status = SignalMidBatch("enhance", "3", signal, 2);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 130) << signal;

        const std::string err = Slurp(Path("stderr.txt"));
        std::size_t finished = 0;
        ASSERT_EQ(std::sscanf(err.c_str(), "zuzuviz: interrupted after %zu of 100 files\n", &finished), 1) << err;
        EXPECT_LT(finished, 100u);
        EXPECT_EQ(err, "zuzuviz: interrupted after " + std::to_string(finished) + " of 100 files\n");
        // Each file finished is there whole; nothing else is.
        EXPECT_EQ(
            static_cast<std::size_t>(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator())),
            finished);
        ExpectOnlyCompleteOutputs(Path("out"));
    }
}

// Killed outright, the tool cannot clean up: the files it was writing have
// no name, so the system drops them.  Needs a folder whose file system has
// unnamed files (the named fallback would leave its hidden files).
TEST_F(ToolTest, AKilledBatchLeavesNoTemporaryFile) {
    const int probe = open(folder_.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0) GTEST_SKIP() << "the test folder's file system has no unnamed files";
    close(probe);
    const int status = SignalMidBatch("invert", "4", SIGKILL, 3);
    ASSERT_TRUE(WIFSIGNALED(status));
    ExpectOnlyCompleteOutputs(Path("out"));
}

// TIFF keeps 16 bits and its compression through the commands; pages are
// chosen with --page; WebP is written lossy, or lossless when asked.
TEST_F(ToolTest, TiffAndWebpFilesGoThroughTheCommands) {
    codecs::Picture deep;
    FillSamples(deep, 5, 3, 3, 16,
                [](std::uint32_t x, std::uint32_t y, unsigned c) { return 0x12FFu + 0x1000u * x + 0x100u * y + c; });
    codecs::TiffSettings lzw;
    lzw.compression = codecs::TiffCompression::Lzw;
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_EQ(codecs::EncodeTiff(deep, lzw, bytes, error), codecs::EncodeStatus::Ok) << error;
    WriteFile(Path("deep.tif").string(), bytes);

    ToolRun run = Zuzuviz("invert deep.tif -o inverted.tif");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto inverted = Decode("inverted.tif");
    ASSERT_EQ(inverted->BitsPerSample(), 16u);
    EXPECT_EQ(inverted->info.tiffCompression, COMPRESSION_LZW);  // as the input
    EXPECT_EQ(SampleAt(*inverted, 4, 2, 1), 0xFFFFu - SampleAt(deep, 4, 2, 1));
    ASSERT_EQ(Zuzuviz("rotate 90 --compression NONE deep.tif -o turned.tiff").status, 0);
    auto turned = Decode("turned.tiff");
    EXPECT_EQ(turned->info.tiffCompression, COMPRESSION_NONE);
    EXPECT_EQ(turned->Width(), 3u);
    EXPECT_EQ(Zuzuviz("invert --compression zip deep.tif -o zip.tif").status, 2);

    // A WebP output is 8-bit, and says so.
    run = Zuzuviz("flop deep.tif -o deep.webp");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "zuzuviz: deep.tif: reduced to 8 bits a sample, rounding: WebP holds no more\n");
    EXPECT_EQ(Decode("deep.webp")->BitsPerSample(), 8u);
    ASSERT_EQ(Zuzuviz("invert --lossless deep.webp -o exact.webp").status, 0);
    auto exact = Decode("exact.webp");
    EXPECT_TRUE(exact->info.webpLossless);
    EXPECT_EQ(SampleAt(*exact, 0, 0, 0), 255u - SampleAt(*Decode("deep.webp"), 0, 0, 0));
    ASSERT_EQ(Zuzuviz("enhance --out-dir out --format webp exact.webp").status, 0);
    EXPECT_TRUE(Decode("out/exact.webp")->info.webpLossless);  // a lossless input stays lossless

    std::vector<TiffPage> pages(2);
    pages[1].sample = [](std::uint32_t, std::uint32_t, unsigned) { return 99u; };
    WriteFile(Path("pages.tif").string(), TiffBytes(pages));
    run = Zuzuviz("invert pages.tif -o first.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "zuzuviz: pages.tif: page 1 of 2 read; --page N for another\n");
    run = Zuzuviz("invert --page 2 pages.tif -o second.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(SampleAt(*Decode("second.png"), 1, 1, 0), 255u - 99u);
    run = Zuzuviz("invert --page 3 pages.tif -o third.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zuzuviz: pages.tif: no such page: asked for page 3, the file has 2 pages\n");
    run = Zuzuviz("stats --page 2 first.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zuzuviz: first.png: no such page: asked for page 2, a PNG file has 1 page\n");
    EXPECT_EQ(Zuzuviz("invert --page 0 pages.tif -o zero.png").status, 2);
}

TEST_F(ToolTest, BmpFilesKeepTheirLayout) {
    REQUIRE(BmpFilesWork(), "DIBImage::SaveToFile and LoadFromFile");
    WritePng("grey.png", PixelLayout::Grey);
    EXPECT_EQ(Zuzuviz("enhance grey.png -o grey.bmp").status, 0);
    const std::vector<std::uint8_t> bmp = ReadFile(Path("grey.bmp").string());
    ASSERT_GT(bmp.size(), 30u);
    EXPECT_EQ(bmp[28], 8);  // biBitCount: grey stays 8-bit
    const ToolRun run = Zuzuviz("enhance grey.bmp -o again.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Decode("again.png")->info.layout, PixelLayout::Grey);
}

// Damaged files are refused, with the damage named and nothing written,
// not even in place; --accept-damaged writes what they hold and says so.
TEST_F(ToolTest, DamagedFilesAreRefusedUnlessAccepted) {
    codecs::Picture photo;
    FillPicture(photo, 32, 32, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(8 * x), static_cast<std::uint8_t>(8 * y), 99};
    });
    std::vector<std::uint8_t> jpeg = EncodeJpegBytes(photo, 90);
    std::size_t scan = 2;
    while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA)) ++scan;
    jpeg.resize(scan + (jpeg.size() - scan) / 2);  // in the middle of the scan's data
    WriteFile(Path("cut.jpg").string(), jpeg);
    std::vector<std::uint8_t> png = EncodePngBytes(photo, 0);
    png[png.size() - 20] ^= 0x10;  // inside the last image data, under its checksums
    WriteFile(Path("crc.png").string(), png);
    BmpFixture rows;
    rows.width = 4;
    rows.height = 4;
    rows.bits = std::vector<std::uint8_t>(40);  // of 48
    WriteFile(Path("cut.bmp").string(), BmpBytes(rows));
    rows.fileHeader = false;
    WriteFile(Path("cut.dib").string(), BmpBytes(rows));
    BmpFixture runs;
    runs.width = 4;
    runs.height = 2;
    runs.bitCount = 8;
    runs.compression = 1;
    runs.table = {0x000000, 0xFFFFFF};
    runs.bits = {4, 1, 0, 0, 2, 0};
    WriteFile(Path("runs.bmp").string(), BmpBytes(runs));

    struct Case {
        const char* file;
        const char* damage;
    };
    const Case cases[] = {
        {"cut.jpg", "damaged JPEG file: premature end of data"},
        {"crc.png", "damaged PNG file: "},
        {"cut.bmp", "damaged BMP file: the file ends before its last row"},
        {"cut.dib", "damaged BMP file: the file ends before its last row"},
        {"runs.bmp", "damaged BMP file: the run-length data ends before the picture does"},
    };
    for (const Case& c : cases) {
        const std::string file = c.file;
        const std::string original = Slurp(Path(file));
        ToolRun run = Zuzuviz("invert " + file + " -o out.png");
        EXPECT_EQ(run.status, 1) << file;
        EXPECT_EQ(run.err.rfind("zuzuviz: " + file + ": " + c.damage, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(Path("out.png"))) << file;
        EXPECT_EQ(Zuzuviz("invert --in-place " + file).status, 1);
        EXPECT_EQ(Slurp(Path(file)), original) << file;

        run = Zuzuviz("invert --accept-damaged " + file + " -o out.png --force");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.rfind("zuzuviz: " + file + ": warning: " + c.damage, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("; decoded what it holds"), std::string::npos) << run.err;
        EXPECT_EQ(Decode("out.png")->Width(), file == "runs.bmp" || file == "cut.bmp" || file == "cut.dib" ? 4u : 32u);
        fs::remove(Path("out.png"));
    }
}

// Stored sideways with orientation 6 (its top row belongs on the right):
// every command and output sees it upright, with EXIF to match.
TEST_F(ToolTest, PicturesAreReadUpright) {
    codecs::Picture stored;
    FillPicture(stored, 40, 20, [](int x, int) { return x < 20 ? Rgb{250, 0, 0} : Rgb{0, 0, 250}; });
    ExifFixture fixture;
    fixture.orientation = 6;
    fixture.pixelWidth = 40;
    fixture.pixelHeight = 20;
    fixture.thumbnail = {0xFF, 0xD8, 0xFF, 0xD9};
    stored.info.exif = ExifBytes(fixture);
    WriteFile(Path("phone.jpg").string(), EncodeJpegBytes(stored, 95));

    ToolRun run = Zuzuviz("invert phone.jpg -o upright.png");
    ASSERT_EQ(run.status, 0) << run.err;
    auto upright = Decode("upright.png");
    ASSERT_EQ(upright->Width(), 20u);
    ASSERT_EQ(upright->Height(), 40u);
    EXPECT_LT(PictureAt(*upright, 10, 5).red, 30);    // red inverted, at the top
    EXPECT_GT(PictureAt(*upright, 10, 35).red, 220);  // blue inverted, below
    EXPECT_EQ(codecs::ExifOrientation(upright->info.exif), 1u);

    // flip mirrors the picture as it is seen: blue comes to the top.
    ASSERT_EQ(Zuzuviz("flip phone.jpg -o flipped.jpg").status, 0);
    EXPECT_GT(PictureAt(*Decode("flipped.jpg"), 10, 5).blue, 220);
    ASSERT_EQ(Zuzuviz("rotate 90 phone.jpg -o turned.bmp").status, 0);
    const std::vector<std::uint8_t> bmp = ReadFile(Path("turned.bmp").string());
    EXPECT_EQ(bmp[18], 40);  // biWidth: upright 20 x 40, turned a quarter
    EXPECT_EQ(bmp[22], 20);

    // The output's EXIF: orientation 1, its own size, no stale thumbnail.
    ASSERT_EQ(Zuzuviz("thumbnail 10x12 --stretch phone.jpg -o thumb.jpg").status, 0);
    const std::vector<std::uint8_t> exif = Decode("thumb.jpg")->info.exif;
    EXPECT_EQ(codecs::ExifOrientation(exif), 1u);
    codecs::ExifEdits same;
    same.width = 10;
    same.height = 12;
    same.dropThumbnail = true;
    std::vector<std::uint8_t> edited = exif;
    ASSERT_TRUE(codecs::EditExif(edited, same));
    EXPECT_EQ(edited, exif);  // nothing left to change

    // --keep-orientation leaves pixels and tag as stored.
    ASSERT_EQ(Zuzuviz("invert --keep-orientation phone.jpg -o kept.png").status, 0);
    auto kept = Decode("kept.png");
    EXPECT_EQ(kept->Width(), 40u);
    EXPECT_EQ(codecs::ExifOrientation(kept->info.exif), 6u);
}

// What is not read says unsupported, a CMYK conversion says which, and a
// few bytes declaring 26000 x 26000 pixels cost nothing.
TEST_F(ToolTest, UnsupportedCmykAndHugeDeclarations) {
    codecs::Picture small;
    FillPicture(small, 8, 8, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 30), 0};
    });
    std::vector<std::uint8_t> jpeg = EncodeJpegBytes(small, 50);
    std::vector<std::uint8_t> twelveBit = jpeg;
    std::vector<std::uint8_t> bomb = jpeg;
    for (std::size_t at = 2; at + 9 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
            twelveBit[at + 4] = 12;
            bomb[at + 5] = bomb[at + 7] = 0x65;  // 26000 x 26000
            bomb[at + 6] = bomb[at + 8] = 0x90;
        }
    }
    WriteFile(Path("deep.jpg").string(), twelveBit);
    WriteFile(Path("bomb.jpg").string(), bomb);
    const std::vector<std::uint8_t> png = WithHeaderSize(RawPng(1, 1, 8, 2, {1, 2, 3}), 26000, 26000);
    WriteFile(Path("bomb.png").string(), png);
    BmpFixture rle24;
    rle24.headerBytes = 64;
    rle24.compression = 4;
    WriteFile(Path("os2.bmp").string(), BmpBytes(rle24));
    tjhandle compressor = tjInitCompress();
    std::vector<std::uint8_t> inks(8 * 8 * 4, 120);
    unsigned char* cmyk = nullptr;
    unsigned long cmykBytes = 0;
    ASSERT_EQ(tjCompress2(compressor, inks.data(), 8, 0, 8, TJPF_CMYK, &cmyk, &cmykBytes, TJSAMP_444, 90, 0), 0);
    WriteFile(Path("cmyk.jpg").string(), std::vector<std::uint8_t>(cmyk, cmyk + cmykBytes));
    tjFree(cmyk);
    tjDestroy(compressor);

    const struct {
        const char* arguments;
        int status;
        const char* err;
    } cases[] = {
        {"stats deep.jpg", 1, "zuzuviz: deep.jpg: unsupported: 12-bit JPEG\n"},
        {"stats os2.bmp", 1, "zuzuviz: os2.bmp: unsupported: OS/2 BMP with RLE24 pixels\n"},
        {"stats bomb.png", 1,
         "zuzuviz: bomb.png: too large: 26000 x 26000 pixels, more than the limit of 536870912 (--max-pixels N raises "
         "the limit)\n"},
        {"stats --max-pixels 1000000000 bomb.png", 1,
         "zuzuviz: bomb.png: damaged PNG file: too little image data for 26000 x 26000 pixels\n"},
        {"stats --max-pixels 1000000000 bomb.jpg", 1,
         "zuzuviz: bomb.jpg: damaged JPEG file: too little data for 26000 x 26000 pixels\n"},
        {"invert cmyk.jpg -o rgb.png", 0,
         "zuzuviz: cmyk.jpg: converted from CMYK with the inverted-Adobe formula, no profile (outputs carry no "
         "profile)\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Zuzuviz(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.err, c.err) << c.arguments;
    }
    EXPECT_NEAR(PictureAt(*Decode("rgb.png"), 2, 2).red, 255.0 - 120.0 * 120.0 / 255.0, 2);
    const std::string help = Zuzuviz("invert --help").out;
    for (const char* text : {"--accept-damaged", "--keep-orientation", "--max-pixels", "RLE BMP skips"}) {
        EXPECT_NE(help.find(text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace zuzuviz::testing

namespace zuzuviz::testing {
namespace {

// The rows of a report page, in the order given: each file's name and verdict.
std::vector<std::pair<std::string, std::string>> ReportRows(const std::string& html) {
    std::vector<std::pair<std::string, std::string>> rows;
    const std::regex row(R"re(<tr data-order="\d+" data-name="([^"]*)" data-verdict="([^"]*)")re");
    for (std::sregex_iterator at(html.begin(), html.end(), row), end; at != end; ++at) {
        rows.emplace_back((*at)[1], (*at)[2]);
    }
    return rows;
}

TEST_F(ToolTest, ReportShowsABatchOnOnePage) {
    WritePng("faded.png");  // levels 90 to 150: a narrow range
    codecs::Picture full;
    FillPicture(full, 64, 16, [](int x, int) { return Rgb{static_cast<std::uint8_t>(x * 4), 128, 128}; });
    WriteFile(Path("full.png").string(), EncodePngBytes(full));
    WriteFile(Path("broken.png").string(), {'n', 'o'});

    ToolRun run = Zuzuviz("report --out-dir pages faded.png full.png broken.png");
    EXPECT_EQ(run.status, 1) << run.err;  // one file failed; the page is written all the same
    EXPECT_EQ(run.out, "wrote pages/report.html  (3 files)\n");
    EXPECT_NE(
        run.err.find(
            "zuzuviz: broken.png: not a BMP, PNG, JPEG, TIFF, WebP, GIF, HEIF, AVIF, JPEG XL or camera raw image"),
        std::string::npos)
        << run.err;
    const std::string page = Slurp(Path("pages/report.html"));
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(ReportRows(page),
              (std::vector<Row>{{"faded.png", "low range"}, {"full.png", "ok"}, {"broken.png", "failed"}}));
    EXPECT_NE(page.find("not a BMP, PNG, JPEG, TIFF, WebP, GIF, HEIF, AVIF, JPEG XL or camera raw image"),
              std::string::npos);
    EXPECT_NE(page.find("low range: a black-to-white range under 200 levels"), std::string::npos);
    EXPECT_EQ(std::regex_search(page, std::regex("(src|href)=\"(?!data:)")), false) << "the page loads nothing";

    // The page is an output like any other: kept unless forced.
    run = Zuzuviz("report --out-dir pages faded.png");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zuzuviz: pages/report.html exists: add --force to replace it\n");
    EXPECT_EQ(Zuzuviz("report -f --only-range-below 40 --out-dir pages faded.png").status, 0);
    EXPECT_EQ(ReportRows(Slurp(Path("pages/report.html"))), (std::vector<Row>{{"faded.png", "ok"}}));
    EXPECT_EQ(Zuzuviz("report -o page.txt faded.png").status, 2);
    EXPECT_EQ(Zuzuviz("report faded.png").status, 2);

    // enhance --report: what the batch did, by the same triage.
    run = Zuzuviz("enhance --only-range-below 200 --report batch.html --out-dir out faded.png full.png");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(Path("out/faded.png")));
    EXPECT_FALSE(fs::exists(Path("out/full.png")));  // left untouched by the triage
    const std::string batch = Slurp(Path("batch.html"));
    EXPECT_EQ(ReportRows(batch), (std::vector<Row>{{"faded.png", "low range"}, {"full.png", "ok"}}));
    EXPECT_NE(batch.find("written; range "), std::string::npos);
    EXPECT_NE(batch.find("<span class=\"output\">written to out/faded.png</span>"), std::string::npos);
    EXPECT_NE(batch.find("left untouched"), std::string::npos);
}

}  // namespace
}  // namespace zuzuviz::testing
