// The newer formats through the built zuzuviz executable and the levels
// page's session: each read, enhanced and written back, raw files read as
// the camera took them and never written, pages and frames, the writers'
// options, and damaged files said in one line each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/serve/levels_session.h"
#include "codecs/gif_codec.h"
#include "codecs/heif_codec.h"
#include "codecs/jxl_codec.h"
#include "files/files.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/cli/tool_folder.h"
#include "tests/formats/dng_fixtures.h"
#include "tests/formats/format_fixtures.h"
#include "tests/formats/page_fixtures.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define ZUZUVIZ_MAKE_DEFINED(data, size) VALGRIND_MAKE_MEM_DEFINED(data, size)
#else
#define ZUZUVIZ_MAKE_DEFINED(data, size) static_cast<void>(0)
#endif

// x265 keeps a block of its own for good; the leak is the library's.
extern "C" const char* __lsan_default_suppressions() { return "leak:x265_malloc\n"; }

namespace zuzuviz::testing {
namespace {

namespace fs = std::filesystem;
using codecs::FileFormat;

// Levels 60..180: a picture enhance has something to stretch.
void FadedPicture(codecs::Picture& picture, std::uint32_t width = 48, std::uint32_t height = 32) {
    FillPicture(picture, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), [](int x, int y) {
        const auto level = static_cast<std::uint8_t>(60 + (x * 5 + y * 3) % 121);
        return Rgb{level, static_cast<std::uint8_t>(level / 2 + 60), static_cast<std::uint8_t>(180 - level / 3)};
    });
}

std::vector<std::uint8_t> HeifBytes(const codecs::Picture& picture, FileFormat container) {
    codecs::HeifSettings settings;
    settings.container = container;
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(codecs::EncodeHeif(picture, settings, bytes, error), codecs::EncodeStatus::Ok) << error;
    // x265's entropy coder reads entries of a stack array of its own that
    // it never filled, with SIMD whose mask memcheck cannot follow: the whole
    // HEVC stream looks undefined to it when the file is written, though
    // the bytes are the same from run to run.
    ZUZUVIZ_MAKE_DEFINED(bytes.data(), bytes.size());
    return bytes;
}

std::vector<std::uint8_t> JxlBytes(const codecs::Picture& picture) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_EQ(codecs::EncodeJxl(picture, {}, bytes, error), codecs::EncodeStatus::Ok) << error;
    return bytes;
}

// Four greys of the faded range in a 48 x 32 GIF.
std::vector<std::uint8_t> FadedGif() {
    GifFrame frame;
    frame.width = 48, frame.height = 32;
    // Scattered, so that the LZW data spans several blocks and a file cut
    // short still holds some rows.
    std::minstd_rand scatter(26);
    for (int i = 0; i < 48 * 32; ++i) frame.indices.push_back(static_cast<std::uint8_t>(scatter() % 4));
    return GifBytes(48, 32, {frame}, true, {{60, 60, 60}, {100, 100, 100}, {140, 140, 140}, {180, 180, 180}});
}

// A 64 x 40 Bayer DNG whose first directory holds a 32 x 20 preview.
std::vector<std::uint8_t> DngWithPreview() {
    DngSpec spec;
    spec.previewWidth = 32;
    spec.previewHeight = 20;
    return DngBytes(spec);
}

std::uint32_t LargestSample(const codecs::Picture& picture) {
    std::uint32_t largest = 0;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        for (std::uint32_t x = 0; x < picture.Width(); ++x) {
            for (unsigned c = 0; c < picture.Channels(); ++c) largest = std::max(largest, SampleAt(picture, x, y, c));
        }
    }
    return largest;
}

double MeanSample(const codecs::Picture& picture) {
    double sum = 0;
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        for (std::uint32_t x = 0; x < picture.Width(); ++x) {
            for (unsigned c = 0; c < picture.Channels(); ++c) sum += SampleAt(picture, x, y, c);
        }
    }
    return sum / (double{1} * picture.Width() * picture.Height() * picture.Channels());
}

class FormatToolTest : public ToolFolderTest {
  protected:
    FormatToolTest() : ToolFolderTest("zuzuviz_formats_") {}

    void SetUp() override {
        ToolFolderTest::SetUp();
        codecs::Picture faded;
        FadedPicture(faded);
        WriteFile(Path("faded.heic").string(), HeifBytes(faded, FileFormat::Heif));
        WriteFile(Path("faded.avif").string(), HeifBytes(faded, FileFormat::Avif));
        WriteFile(Path("faded.jxl").string(), JxlBytes(faded));
        WriteFile(Path("faded.gif").string(), FadedGif());
        WriteFile(Path("shot.dng").string(), DngWithPreview());
    }

    // The picture of a file in the test's folder, as the tool reads it.
    codecs::Picture Read(const std::string& name, codecs::DecodeOptions options = {}) {
        codecs::Picture picture;
        const std::optional<files::ToolError> failed = files::ReadPicture(Path(name).string(), options, picture);
        EXPECT_FALSE(failed) << name << ": " << (failed ? failed->reason : "");
        return picture;
    }

    // The lines the tool wrote on stderr.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

struct FormatCase {
    const char* file;
    FileFormat format;
    std::uint32_t width, height, bits;
    const char* writtenAs;  // the extension it is written back in
};

const FormatCase kFormats[] = {
    {"faded.heic", FileFormat::Heif, 48, 32, 8, ".heic"}, {"faded.avif", FileFormat::Avif, 48, 32, 8, ".avif"},
    {"faded.jxl", FileFormat::Jxl, 48, 32, 8, ".jxl"},    {"faded.gif", FileFormat::Gif, 48, 32, 8, ".gif"},
    {"shot.dng", FileFormat::Raw, 64, 40, 16, ".tif"},
};

TEST_F(FormatToolTest, EachFormatIsReadEnhancedAndWrittenBack) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.file);
        const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
        const ToolRun stats = Zuzuviz(std::string("stats ") + c.file);
        EXPECT_EQ(stats.status, 0) << stats.err;
        EXPECT_NE(stats.out.find(std::string(c.file) + ": " + size + ","), std::string::npos) << stats.out;

        const std::string stem =
            fs::path(c.file).stem().string() + "-" + fs::path(c.file).extension().string().substr(1);
        const ToolRun png = Zuzuviz(std::string("enhance ") + c.file + " -o " + stem + ".png");
        ASSERT_EQ(png.status, 0) << png.err;
        const codecs::Picture stretched = Read(stem + ".png");
        EXPECT_EQ(stretched.Width(), c.width);
        EXPECT_EQ(stretched.Height(), c.height);
        EXPECT_EQ(stretched.BitsPerSample(), c.bits);
        EXPECT_EQ(LargestSample(stretched), c.bits == 16 ? 65535u : 255u) << "stretched to the top";

        const std::string back = stem + "-back" + c.writtenAs;
        const ToolRun written = Zuzuviz(std::string("enhance ") + c.file + " -o " + back);
        ASSERT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(Read(back).info.sourceFormat, files::FormatOfName(back).value());
        EXPECT_EQ(Read(back).BitsPerSample(), c.bits);
    }
}

TEST_F(FormatToolTest, RawIsReadAsTheCameraTookItAndNeverWritten) {
    // Named as a TIFF, a DNG is still read as raw: its mosaic, not its preview.
    WriteFile(Path("shot-named.tif").string(), DngWithPreview());
    const ToolRun stats = Zuzuviz("stats shot-named.tif");
    EXPECT_EQ(stats.status, 0) << stats.err;
    EXPECT_NE(stats.out.find("shot-named.tif: 64 x 40,"), std::string::npos) << stats.out;
    // So is one whose mosaic is its first directory, where the preview's
    // sub-directories would be.
    WriteFile(Path("flat-named.tif").string(), DngBytes(DngSpec()));
    EXPECT_EQ(Read("flat-named.tif").info.sourceFormat, FileFormat::Raw);

    // Its shot's EXIF goes into outputs that hold EXIF.
    ASSERT_EQ(Zuzuviz("enhance shot.dng -o shot.jpg").status, 0);
    const std::vector<std::uint8_t> exif = Read("shot.jpg").info.exif;
    const std::string maker = "Zuzu Optics";
    EXPECT_NE(std::search(exif.begin(), exif.end(), maker.begin(), maker.end()), exif.end());

    // Linear light is darker than the sRGB curve.
    ASSERT_EQ(Zuzuviz("flip shot.dng -o srgb.png").status, 0);
    ASSERT_EQ(Zuzuviz("flip shot.dng --raw-gamma linear -o linear.png").status, 0);
    EXPECT_LT(MeanSample(Read("linear.png")), MeanSample(Read("srgb.png")) * 0.95);

    const std::vector<std::uint8_t> original = ReadFile(Path("shot.dng").string());
    const std::string readOnly =
        ": camera raw files are only read (write .tif or .png to keep 16 bits, or add "
        "--format tif with --out-dir)\n";
    struct Refusal {
        const char* arguments;
        int status;
        std::string err;
    };
    const Refusal refusals[] = {
        {"enhance shot.dng --in-place", 1, "zuzuviz: shot.dng: cannot write shot.dng" + readOnly},
        {"enhance shot.dng --out-dir out", 1, "zuzuviz: shot.dng: cannot write out/shot.dng" + readOnly},
        {"enhance srgb.png -o made.dng", 1, "zuzuviz: srgb.png: cannot write made.dng" + readOnly},
        {"enhance shot.dng --page 2 -o page.png", 1,
         "zuzuviz: shot.dng: no such page: asked for page 2, a camera raw file has 1 page\n"},
        {"enhance shot.dng --out-dir out --format dng", 2, "not in {bmp,png,jpg,jpeg,tif,tiff,webp,gif,heic"},
        {"enhance shot.dng --raw-gamma 2.2 -o gamma.png", 2, "--raw-gamma: 2.2 not in {srgb,linear}"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.arguments);
        const ToolRun run = Zuzuviz(refusal.arguments);
        EXPECT_EQ(run.status, refusal.status);
        if (refusal.status == 1) {
            EXPECT_EQ(run.err, refusal.err);
        } else {
            EXPECT_NE(run.err.find(refusal.err), std::string::npos) << run.err;
        }
    }
    EXPECT_EQ(ReadFile(Path("shot.dng").string()), original);
    EXPECT_FALSE(fs::exists(Path("made.dng")));
    EXPECT_FALSE(fs::exists(Path("out/shot.dng")));

    ASSERT_EQ(Zuzuviz("enhance shot.dng --out-dir out --format tif").status, 0);
    EXPECT_EQ(Read("out/shot.tif").BitsPerSample(), 16u);
}

TEST_F(FormatToolTest, PagesAreTheFramesAndImagesOfAFile) {
    // Each file's second page is green where its first is red.
    codecs::Picture red, green;
    FillPicture(red, 8, 6, [](int, int) { return Rgb{250, 10, 10}; });
    FillPicture(green, 8, 6, [](int, int) { return Rgb{10, 250, 10}; });
    WriteFile(Path("anim.jxl").string(), LibjxlFile({&red, &green}, JXL_ORIENT_IDENTITY));
    WriteFile(Path("pair.heic").string(), LibheifFile({&red, &green}, heif_orientation_normal, 0));
    GifFrame first, second;
    first.indices.assign(12, 0);
    second.indices.assign(12, 1);
    WriteFile(Path("anim.gif").string(), GifBytes(4, 3, {first, second}));

    struct PageCase {
        const char* file;
        const char* firstNote;
    };
    const PageCase cases[] = {
        {"anim.gif", "zuzuviz: anim.gif: frame 1 of 2 read; --page N for another\n"},
        {"anim.jxl", "zuzuviz: anim.jxl: frame 1 of 2 read; --page N for another\n"},
        {"pair.heic", "zuzuviz: pair.heic: the primary image read, of 2 in the file; --page N for another\n"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string out = std::string(c.file) + ".png";
        const ToolRun firstPage = Zuzuviz(std::string("flip ") + c.file + " -o 1-" + out);
        EXPECT_EQ(firstPage.status, 0);
        EXPECT_EQ(firstPage.err, c.firstNote);
        EXPECT_GT(PictureAt(Read("1-" + out), 0, 0).red, 200);

        ASSERT_EQ(Zuzuviz(std::string("flip ") + c.file + " --page 2 -o 2-" + out).status, 0);
        EXPECT_GT(PictureAt(Read("2-" + out), 0, 0).green, 200);

        const ToolRun third = Zuzuviz(std::string("flip ") + c.file + " --page 3 -o 3-" + out);
        EXPECT_EQ(third.status, 1);
        EXPECT_NE(third.err.find(std::string("zuzuviz: ") + c.file + ": no such page: "), std::string::npos)
            << third.err;
        EXPECT_FALSE(fs::exists(Path("3-" + out)));
    }
}

TEST_F(FormatToolTest, TheWritersTakeQualityLosslessAndDepth) {
    // Noise: what a lossy writer cannot keep exactly.
    codecs::Picture noise;
    FillSamples(noise, 40, 24, 3, 8,
                [](std::uint32_t x, std::uint32_t y, unsigned c) { return (x * 2011 + y * 977 + c * 31337) % 256; });
    WriteFile(Path("noise.png").string(), EncodePngBytes(noise));
    ASSERT_EQ(Zuzuviz("flip noise.png -o flipped.png").status, 0);
    const codecs::Picture flipped = Read("flipped.png");
    for (const char* extension : {".jxl", ".heic", ".avif", ".webp"}) {
        SCOPED_TRACE(extension);
        const std::string exact = std::string("exact") + extension;
        ASSERT_EQ(Zuzuviz("flip noise.png --lossless -o " + exact).status, 0);
        EXPECT_TRUE(SameSamples(Read(exact), flipped));

        const std::string rough = std::string("rough") + extension, fine = std::string("fine") + extension;
        ASSERT_EQ(Zuzuviz("flip noise.png --quality 20 -o " + rough).status, 0);
        ASSERT_EQ(Zuzuviz("flip noise.png --quality 95 -o " + fine).status, 0);
        EXPECT_LT(fs::file_size(Path(rough)), fs::file_size(Path(fine)));
        EXPECT_LT(LargestDifference(Read(fine), flipped), LargestDifference(Read(rough), flipped));
    }

    // HEIF depth: 10 bits come back at 16, 8 bits at 8, whatever the source.
    ASSERT_EQ(Zuzuviz("flip noise.png --heif-bit-depth 10 -o deep.heic").status, 0);
    EXPECT_EQ(Read("deep.heic").BitsPerSample(), 16u);
    ASSERT_EQ(Zuzuviz("flip shot.dng --heif-bit-depth 8 -o shallow.avif").status, 0);
    EXPECT_EQ(Read("shallow.avif").BitsPerSample(), 8u);
    EXPECT_EQ(Zuzuviz("flip noise.png --heif-bit-depth 11 -o eleven.heic").status, 2);
    // AVIF from 16 bits is 12 bits deep; 10 is refused (the AV1 encoder
    // aborts on it) in one line, and nothing is left.
    ASSERT_EQ(Zuzuviz("flip shot.dng -o deep.avif").status, 0);
    EXPECT_EQ(Read("deep.avif").BitsPerSample(), 16u);
    const ToolRun ten = Zuzuviz("flip noise.png --heif-bit-depth 10 -o ten.avif");
    EXPECT_EQ(ten.status, 1);
    EXPECT_EQ(Lines(ten.err).size(), 1u) << ten.err;
    EXPECT_NE(ten.err.find("10-bit AVIF"), std::string::npos) << ten.err;
    EXPECT_FALSE(fs::exists(Path("ten.avif")));

    // GIF holds palettes only: full colour is refused, and nothing is left.
    const ToolRun gif = Zuzuviz("flip noise.png -o noise.gif");
    EXPECT_EQ(gif.status, 1);
    EXPECT_EQ(Lines(gif.err).size(), 1u) << gif.err;
    EXPECT_NE(gif.err.find("zuzuviz: noise.png: cannot encode noise.gif: "), std::string::npos) << gif.err;
    EXPECT_NE(gif.err.find("GIF holds palette pictures of at most 256 colours"), std::string::npos) << gif.err;
    EXPECT_FALSE(fs::exists(Path("noise.gif")));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
        EXPECT_EQ(entry.path().filename().string().find("zuzuviz-tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(FormatToolTest, DamagedFilesAreOneLineEach) {
    // A file cut short in each format, and a JPEG XL with bits flipped in its
    // codestream, over which libjxl would print a trace of its own.
    codecs::Picture noise;
    FillSamples(noise, 64, 48, 3, 8,
                [](std::uint32_t x, std::uint32_t y, unsigned c) { return (x * 2011 + y * 977 + c * 31337) % 256; });
    std::vector<std::uint8_t> flippedJxl = JxlBytes(noise);
    for (std::size_t at = flippedJxl.size() / 3; at < flippedJxl.size(); at += flippedJxl.size() / 7) {
        flippedJxl[at] ^= 0x5a;
    }
    WriteFile(Path("flipped.jxl").string(), flippedJxl);
    std::vector<std::string> damaged = {"flipped.jxl"};
    for (const FormatCase& c : kFormats) {
        std::vector<std::uint8_t> bytes = ReadFile(Path(c.file).string());
        bytes.resize(bytes.size() * 3 / 5);
        damaged.push_back(std::string("cut-") + c.file);
        WriteFile(Path(damaged.back()).string(), bytes);
    }
    for (const std::string& file : damaged) {
        SCOPED_TRACE(file);
        const ToolRun run = Zuzuviz("enhance " + file + " -o " + file + ".png");
        EXPECT_EQ(run.status, 1);
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("zuzuviz: " + file + ": damaged ", 0), 0u) << run.err;
        EXPECT_FALSE(fs::exists(Path(file + ".png")));
    }
    // A batch of them, read at once, still says one line a file.
    const ToolRun batch = Zuzuviz("enhance flipped.jxl cut-faded.jxl cut-faded.heic -j 3 --out-dir out");
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(Lines(batch.err).size(), 4u) << batch.err;  // and the batch's summary

    const ToolRun accepted = Zuzuviz("enhance cut-faded.gif --accept-damaged -o accepted.png");
    EXPECT_EQ(accepted.status, 0);
    ASSERT_EQ(Lines(accepted.err).size(), 1u) << accepted.err;
    EXPECT_EQ(accepted.err.rfind("zuzuviz: cut-faded.gif: warning: damaged GIF file: ", 0), 0u) << accepted.err;
}

// The levels page reads through the same file layer as the tool: every
// format opens, and Save writes each in its own format, raw as a PNG.
TEST_F(FormatToolTest, TheLevelsPageOpensAndSavesEachFormat) {
    std::vector<std::string> paths;
    for (const FormatCase& c : kFormats) paths.push_back(Path(c.file).string());
    cli::LevelsSession session(paths, codecs::DecodeOptions());
    std::ostringstream err;
    ASSERT_EQ(session.Load(2, err), paths.size()) << err.str();

    cli::LevelsRecipe recipe;
    recipe.source = cli::LevelsRecipe::Source::Auto;
    const char* const saved[] = {"faded-levels.heic", "faded-levels.avif", "faded-levels.jxl", "faded-levels.gif",
                                 "shot-levels.png"};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(session.File(i)->width, kFormats[i].width);
        EXPECT_EQ(session.File(i)->bits, kFormats[i].bits);
        std::string name;
        const std::optional<cli::LevelsProblem> problem = session.Save(i, recipe, name);
        ASSERT_FALSE(problem) << problem->message;
        EXPECT_EQ(name, saved[i]);
        const codecs::Picture written = Read(name);
        EXPECT_EQ(written.info.sourceFormat, files::FormatOfName(name).value());
        EXPECT_EQ(written.BitsPerSample(), kFormats[i].bits);
    }
}

}  // namespace
}  // namespace zuzuviz::testing
