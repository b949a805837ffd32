// The TIFF and WebP codecs against their peers: files that tifffile and
// Pillow write decode to the pixels those peers read from them, and the
// files we write read back without a word from libtiff's tiffinfo and
// tiffcp, and to our pixels in Pillow, tifffile and dwebp.  Skipped, with
// what to install, where a peer is missing (Debian's python3-pil,
// python3-tifffile, libtiff-tools and webp; scripts/install-deps peers).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "codecs/tiff_codec.h"
#include "codecs/webp_codec.h"
#include "tests/support/peer_programs.h"
#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return ShellQuoted(text); }

struct ShellRun {
    int status = -1;
    std::string err;
};

// Runs a shell command, its stderr kept.
ShellRun Shell(const std::string& command, const fs::path& errFile) {
    const int status = std::system((command + " 2> " + Quoted(errFile.string())).c_str());
    ShellRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(errFile);
    std::stringstream text;
    text << file.rdbuf();
    run.err = text.str();
    return run;
}

bool OnPath(const char* program) {
    return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

const PeerScript& Peer() { return PeerScript::For(ZUZUVIZ_TIFF_WEBP_SCRIPT, "Pillow (WebP), tifffile and numpy"); }

#define REQUIRE_PEERS()                                           \
    do {                                                          \
        if (!Peer().available()) GTEST_SKIP() << Peer().reason(); \
    } while (0)

// A .raw file of the script: "W H C BITS\n", then the samples.
bool ReadRaw(const fs::path& path, codecs::Picture& picture) {
    const std::vector<std::uint8_t> bytes = ReadFile(path.string());
    const auto end = std::find(bytes.begin(), bytes.end(), '\n');
    if (end == bytes.end()) return false;
    std::istringstream header(std::string(bytes.begin(), end));
    std::uint32_t width = 0, height = 0;
    unsigned channels = 0, bits = 0;
    header >> width >> height >> channels >> bits;
    if (!picture.Allocate(width, height, channels, bits).ok()) return false;
    const std::size_t offset = static_cast<std::size_t>(end - bytes.begin()) + 1;
    if (bytes.size() - offset != picture.ByteCount()) return false;
    std::memcpy(picture.Data(), bytes.data() + offset, picture.ByteCount());  // little-endian hosts
    return true;
}

// "" when every sample lies within `tolerance`, else the first that does not.
std::string Differences(const codecs::Picture& ours, const codecs::Picture& theirs, std::uint32_t tolerance) {
    if (ours.Width() != theirs.Width() || ours.Height() != theirs.Height() || ours.Channels() != theirs.Channels() ||
        ours.BitsPerSample() != theirs.BitsPerSample()) {
        std::ostringstream text;
        text << "ours " << ours.Width() << "x" << ours.Height() << "x" << ours.Channels() << "@" << ours.BitsPerSample()
             << ", theirs " << theirs.Width() << "x" << theirs.Height() << "x" << theirs.Channels() << "@"
             << theirs.BitsPerSample();
        return text.str();
    }
    for (std::uint32_t y = 0; y < ours.Height(); ++y) {
        for (std::uint32_t x = 0; x < ours.Width(); ++x) {
            for (unsigned c = 0; c < ours.Channels(); ++c) {
                const std::uint32_t a = SampleAt(ours, x, y, c);
                const std::uint32_t b = SampleAt(theirs, x, y, c);
                if ((a > b ? a - b : b - a) > tolerance) {
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " sample " + std::to_string(c) +
                           ": ours " + std::to_string(a) + ", theirs " + std::to_string(b);
                }
            }
        }
    }
    return "";
}

class PeerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::path(::testing::TempDir()) /
                  (std::string("zuzuviz_peer_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(folder_);
    }
    fs::path folder_;
};

codecs::DecodeResult DecodeFile(const fs::path& path, std::uint32_t page, codecs::Picture& picture) {
    const std::vector<std::uint8_t> bytes = ReadFile(path.string());
    codecs::DecodeOptions options;
    options.page = page;
    return path.extension() == ".webp" ? codecs::DecodeWebp(bytes.data(), bytes.size(), options, picture)
                                       : codecs::DecodeTiff(bytes.data(), bytes.size(), options, picture);
}

TEST_F(PeerTest, TheirFilesDecodeToThePixelsTheyRead) {
    REQUIRE_PEERS();
    ASSERT_EQ(std::system(Peer().Command("fixtures " + Quoted(folder_.string())).c_str()), 0);
    std::ifstream list(folder_ / "fixtures.txt");
    std::string name;
    std::uint32_t page = 0;
    std::uint32_t tolerance = 0;
    int checked = 0;
    while (list >> name >> page >> tolerance) {
        codecs::Picture ours;
        const codecs::DecodeResult result = DecodeFile(folder_ / name, page, ours);
        ASSERT_TRUE(result.ok()) << name << ": " << result.detail;
        codecs::Picture theirs;
        ASSERT_TRUE(ReadRaw(folder_ / (name + ".raw"), theirs)) << name;
        EXPECT_EQ(Differences(ours, theirs, tolerance), "") << name;
        ++checked;
    }
    EXPECT_GE(checked, 25);
}

// Our files, one for each layout the writer plans and each compression.
struct Written {
    std::string name;
    codecs::Picture picture;
};

std::vector<Written> Layouts() {
    struct Form {
        const char* name;
        codecs::PixelLayout layout;
        unsigned channels;
        unsigned bits;
        std::uint8_t sourceDepth;
    };
    const Form forms[] = {
        {"grey1", codecs::PixelLayout::Grey, 1, 8, 1},
        {"grey8", codecs::PixelLayout::Grey, 1, 8, 8},
        {"grey16", codecs::PixelLayout::Grey, 1, 16, 16},
        {"greyalpha8", codecs::PixelLayout::GreyAlpha, 2, 8, 8},
        {"greyalpha16", codecs::PixelLayout::GreyAlpha, 2, 16, 16},
        {"palette4", codecs::PixelLayout::Palette, 3, 8, 4},
        {"palette8", codecs::PixelLayout::Palette, 3, 8, 8},
        {"rgb8", codecs::PixelLayout::Rgb, 3, 8, 8},
        {"rgb16", codecs::PixelLayout::Rgb, 3, 16, 16},
        {"rgba8", codecs::PixelLayout::Rgba, 4, 8, 8},
        {"rgba16", codecs::PixelLayout::Rgba, 4, 16, 16},
    };
    std::vector<Written> written;
    for (const Form& form : forms) {
        Written file;
        file.name = form.name;
        FillSamples(file.picture, 21, 9, form.channels, form.bits,
                    [&](std::uint32_t x, std::uint32_t y, unsigned s) -> std::uint32_t {
                        if (form.sourceDepth == 1) return (x + 2 * y) % 3 == 0 ? 255 : 0;
                        if (form.layout == codecs::PixelLayout::Palette) return ((x + y) % 7) * 30 + s * 3;
                        return form.bits == 16 ? (x * 3001 + y * 7919 + s * 20011) & 0xFFFF
                                               : (x * 13 + y * 29 + s * 71) & 0xFF;
                    });
        file.picture.info.layout = form.layout;
        file.picture.info.bitDepth = form.sourceDepth;
        file.picture.info.resolution = {11811, 5906};  // 300 and 150 dpi
        written.push_back(std::move(file));
    }
    return written;
}

TEST_F(PeerTest, OurTiffsReadCleanlyInLibtiffsToolsPillowAndTifffile) {
    const bool tools = OnPath("tiffinfo") && OnPath("tiffcp");
    if (!tools) std::cout << "[ SKIPPED  ] tiffinfo and tiffcp: not found (Debian's libtiff-tools)\n";
    const struct {
        const char* name;
        codecs::TiffCompression compression;
    } compressions[] = {{"none", codecs::TiffCompression::None},
                        {"lzw", codecs::TiffCompression::Lzw},
                        {"deflate", codecs::TiffCompression::Deflate},
                        {"packbits", codecs::TiffCompression::PackBits}};
    std::vector<Written> layouts = Layouts();
    std::vector<std::pair<fs::path, const codecs::Picture*>> files;
    std::string paths;
    for (const Written& layout : layouts) {
        for (const auto& compression : compressions) {
            codecs::TiffSettings settings;
            settings.compression = compression.compression;
            std::vector<std::uint8_t> bytes;
            std::string error;
            ASSERT_EQ(codecs::EncodeTiff(layout.picture, settings, bytes, error), codecs::EncodeStatus::Ok) << error;
            const fs::path path = folder_ / (layout.name + "_" + compression.name + ".tif");
            WriteFile(path.string(), bytes);
            files.emplace_back(path, &layout.picture);
            paths += " " + Quoted(path.string());
            if (!tools) continue;
            // -D reads every strip; both must say nothing at all.
            const ShellRun info = Shell("tiffinfo -D " + Quoted(path.string()) + " > /dev/null", folder_ / "err.txt");
            EXPECT_EQ(info.status, 0) << path;
            EXPECT_EQ(info.err, "") << path;
            // The copy, uncompressed by libtiff, is what tifffile reads where
            // it has no LZW decoder of its own.
            const fs::path copyPath = path.string() + ".none.tif";
            const ShellRun copy =
                Shell("tiffcp -c none " + Quoted(path.string()) + " " + Quoted(copyPath.string()), folder_ / "err.txt");
            EXPECT_EQ(copy.status, 0) << path;
            EXPECT_EQ(copy.err, "") << path;
            paths += " " + Quoted(copyPath.string());
        }
    }
    if (tools) {
        const ShellRun info =
            Shell("tiffinfo " + Quoted(files.front().first.string()) + " > " + Quoted((folder_ / "info.txt").string()),
                  folder_ / "err.txt");
        const std::vector<std::uint8_t> text = ReadFile((folder_ / "info.txt").string());
        EXPECT_NE(std::string(text.begin(), text.end()).find("Resolution: 300, 150 pixels/inch"), std::string::npos)
            << std::string(text.begin(), text.end());
    }
    REQUIRE_PEERS();
    ASSERT_EQ(std::system(Peer().Command("decode" + paths).c_str()), 0);
    for (const auto& [path, picture] : files) {
        const std::vector<std::uint8_t> said = ReadFile(path.string() + ".errors");
        SCOPED_TRACE("what the peers said: " + std::string(said.begin(), said.end()));
        codecs::Picture theirs;
        // Pillow reads 16-bit grey as it is, but colour and grey + alpha at 16 bits only reduced.
        const bool pillowHolds = picture->BitsPerSample() == 8 || picture->Channels() == 1;
        if (pillowHolds) {
            ASSERT_TRUE(ReadRaw(path.string() + ".pillow.raw", theirs)) << path << ": Pillow";
            EXPECT_EQ(Differences(*picture, theirs, 0), "") << path << ": Pillow";
        }
        // Without imagecodecs tifffile decodes neither LZW nor 4-bit samples.
        const bool packed4 = path.string().find("palette4") != std::string::npos;
        const bool lzw = path.string().find("_lzw") != std::string::npos;
        if (!lzw && !packed4) {
            ASSERT_TRUE(ReadRaw(path.string() + ".tifffile.raw", theirs)) << path << ": tifffile";
            EXPECT_EQ(Differences(*picture, theirs, 0), "") << path << ": tifffile";
        }
        if (tools && !packed4) {
            ASSERT_TRUE(ReadRaw(path.string() + ".none.tif.tifffile.raw", theirs)) << path << ": tiffcp, tifffile";
            EXPECT_EQ(Differences(*picture, theirs, 0), "") << path << ": tiffcp, tifffile";
        }
    }
}

TEST_F(PeerTest, OurWebpsReadInPillowAndDwebp) {
    REQUIRE_PEERS();
    const bool dwebp = OnPath("dwebp");
    if (!dwebp) std::cout << "[ SKIPPED  ] dwebp: not found (Debian's webp)\n";
    codecs::Picture picture;
    FillSamples(picture, 40, 24, 4, 8, [](std::uint32_t x, std::uint32_t y, unsigned c) -> std::uint32_t {
        if (c == 3) return 255 - x * 5;
        return (c == 0 ? x * 6 : c == 1 ? y * 10 : 100 + x + y) & 0xFF;
    });
    picture.info.iccProfile = IccProfile("RGB ", 1000);
    picture.info.exif = ExifData();
    const struct {
        const char* name;
        codecs::WebpKind kind;
        std::uint32_t tolerance;
    } kinds[] = {{"lossless", codecs::WebpKind::Lossless, 0}, {"lossy", codecs::WebpKind::Lossy, 16}};
    for (const auto& kind : kinds) {
        codecs::WebpSettings settings;
        settings.kind = kind.kind;
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_EQ(codecs::EncodeWebp(picture, settings, bytes, error), codecs::EncodeStatus::Ok) << error;
        const fs::path path = folder_ / (std::string(kind.name) + ".webp");
        WriteFile(path.string(), bytes);
        ASSERT_EQ(std::system(Peer().Command("decode " + Quoted(path.string())).c_str()), 0);
        codecs::Picture theirs;
        ASSERT_TRUE(ReadRaw(path.string() + ".pillow.raw", theirs)) << path;
        EXPECT_EQ(Differences(picture, theirs, kind.tolerance), "") << kind.name << ": Pillow";
        // Pillow decodes with libwebp, as we do: the same pixels.
        codecs::Picture ours;
        ASSERT_TRUE(codecs::DecodeWebp(bytes.data(), bytes.size(), {}, ours).ok());
        EXPECT_EQ(Differences(ours, theirs, 0), "") << kind.name << ": our decoder and Pillow's";
        const std::vector<std::uint8_t> meta = ReadFile(path.string() + ".meta");
        EXPECT_EQ(std::string(meta.begin(), meta.end()), "icc 1000\nexif 14\n") << kind.name;
        if (!dwebp) continue;
        // dwebp's PAM: a text header to ENDHDR, then RGBA samples.
        const fs::path pam = folder_ / (std::string(kind.name) + ".pam");
        const ShellRun run =
            Shell("dwebp -quiet " + Quoted(path.string()) + " -pam -o " + Quoted(pam.string()), folder_ / "err.txt");
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::uint8_t> decoded = ReadFile(pam.string());
        const std::string marker = "ENDHDR\n";
        const auto start = std::search(decoded.begin(), decoded.end(), marker.begin(), marker.end());
        ASSERT_NE(start, decoded.end());
        ASSERT_TRUE(theirs.Allocate(picture.Width(), picture.Height(), 4, 8).ok());
        ASSERT_EQ(static_cast<std::size_t>(decoded.end() - start) - marker.size(), theirs.ByteCount());
        std::memcpy(theirs.Data(), &*(start + static_cast<std::ptrdiff_t>(marker.size())), theirs.ByteCount());
        EXPECT_EQ(Differences(picture, theirs, kind.tolerance), "") << kind.name << ": dwebp";
    }
}

}  // namespace
}  // namespace zuzuviz::testing
