// Pillow, and ImageMagick where Pillow does not read a layout, as checks
// on the tool's decoders: BMP files of the layouts both read, written byte
// by byte here; JPEG files (grey, progressive, CMYK with and without a
// profile) and PNG files (interlaced) written by the peers; and the eight
// EXIF orientations against Pillow's exif_transpose.  Where the peers'
// own rounding differs from the exact rule (bit fields narrower than 8
// bits, which Pillow truncates and ImageMagick widens by repeating bits)
// a sample may differ by 1; JPEG pixels by 2.  Skipped when no Python with
// Pillow can be found (Debian's python3-pil, or ZUZUVIZ_PEER_PYTHON).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "codecs/bmp_codec.h"
#include "codecs/exif_orientation.h"
#include "codecs/jpeg_codec.h"
#include "codecs/picture_depth.h"
#include "codecs/png_codec.h"
#include "tests/cli/bmp_fixtures.h"
#include "tests/cli/metadata_fixtures.h"
#include "tests/support/peer_programs.h"
#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The Python that runs the peer script, found once; empty when none can.
const std::string& PeerPython() {
    static const std::string python = FindPeerPython(ZUZUVIZ_PEER_PIXELS_SCRIPT);
    return python;
}

// ImageMagick's convert and identify, which some checks need besides Pillow.
bool MagickAvailable() {
    static const bool available =
        std::system("command -v convert >/dev/null 2>&1 && command -v identify >/dev/null 2>&1") == 0;
    return available;
}

constexpr const char* kNoMagick = "no ImageMagick found; install it with: scripts/install-deps peers";

// The script's exit status for `arguments` (already quoted), or -1.
int RunPeer(const std::string& arguments) {
    const int status = std::system(
        (ShellQuoted(PeerPython()) + " " + ShellQuoted(ZUZUVIZ_PEER_PIXELS_SCRIPT) + " " + arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Rgba {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes pixels;  // 4 bytes a pixel, top row first
};

// Our decode as 8-bit RGBA: grey spread, no alpha opaque.
Rgba AsRgba(const codecs::Picture& decoded) {
    codecs::Picture picture;
    EXPECT_TRUE(codecs::ReducedCopy(decoded, picture).ok());
    Rgba rgba{picture.Width(), picture.Height(), {}};
    for (std::uint32_t y = 0; y < picture.Height(); ++y) {
        for (std::uint32_t x = 0; x < picture.Width(); ++x) {
            const Rgb colour = PictureAt(picture, static_cast<int>(x), static_cast<int>(y));
            const std::uint32_t alpha = picture.HasAlpha() ? SampleAt(picture, x, y, picture.Channels() - 1) : 255;
            rgba.pixels.insert(rgba.pixels.end(),
                               {colour.red, colour.green, colour.blue, static_cast<std::uint8_t>(alpha)});
        }
    }
    return rgba;
}

// The largest difference of any sample (alpha only when asked), or 256
// when the sizes differ.
int LargestDifference(const Rgba& ours, const Rgba& theirs, bool alpha) {
    if (ours.width != theirs.width || ours.height != theirs.height || ours.pixels.size() != theirs.pixels.size()) {
        return 256;
    }
    int largest = 0;
    for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
        if (i % 4 == 3 && !alpha) continue;
        largest = std::max(largest, std::abs(ours.pixels[i] - theirs.pixels[i]));
    }
    return largest;
}

class PeerCodecs : public ::testing::Test {
  protected:
    void SetUp() override {
        if (PeerPython().empty()) {
            GTEST_SKIP() << "no Python with Pillow found (tried ZUZUVIZ_PEER_PYTHON, /usr/bin/python3, python3); "
                            "install Debian's python3-pil and imagemagick with: scripts/install-deps peers";
        }
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        folder_ = fs::path(::testing::TempDir()) / ("zuzuviz_peer_codecs_" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

    // How `peer` decodes the file; `*readable` false when it refuses it.
    Rgba PeerPixels(const std::string& peer, const std::string& file, bool* readable) {
        const std::string raw = Path("peer.raw");
        fs::remove(raw);
        const int status = RunPeer("decode " + peer + " " + ShellQuoted(file) + " " + ShellQuoted(raw));
        *readable = status == 0;
        Rgba rgba;
        if (status != 0) return rgba;
        const Bytes bytes = ReadFile(raw);
        std::size_t end = 0;
        while (end < bytes.size() && bytes[end] != '\n') ++end;
        const std::string line(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
        if (std::sscanf(line.c_str(), "%u %u", &rgba.width, &rgba.height) != 2 || end == bytes.size()) {
            ADD_FAILURE() << "bad peer output for " << file;
            return rgba;
        }
        rgba.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(end + 1), bytes.end());
        return rgba;
    }

    // A file the peer writes from `samples` (see peer_pixels.py make).
    std::string Make(const std::string& kind, std::uint32_t width, std::uint32_t height, const Bytes& samples,
                     const std::string& name, const std::string& extra = "") {
        const std::string header = std::to_string(width) + " " + std::to_string(height) + "\n";
        Bytes raw(header.begin(), header.end());
        raw.insert(raw.end(), samples.begin(), samples.end());
        WriteFile(Path("make.raw"), raw);
        const std::string file = Path(name);
        EXPECT_EQ(RunPeer("make " + kind + " " + ShellQuoted(Path("make.raw")) + " " + ShellQuoted(file) +
                          (extra.empty() ? "" : " " + ShellQuoted(extra))),
                  0)
            << kind;
        return file;
    }

    fs::path folder_;
};

Bytes Noise(std::size_t count, std::uint32_t seed) {
    Bytes bytes(count);
    for (std::uint8_t& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 23);
    }
    return bytes;
}

struct BmpPeerCase {
    const char* name;
    BmpFixture fixture;
    const char* peer;  // "pillow", or "magick" where Pillow does not read it
    int tolerance;
    bool alpha;  // compare alpha too
};

void PrintTo(const BmpPeerCase& c, std::ostream* out) { *out << c.name; }

BmpFixture Bmp(std::uint32_t headerBytes, std::int32_t width, std::int32_t height, std::uint16_t bitCount,
               std::uint32_t compression, Bytes bits) {
    BmpFixture fixture;
    fixture.headerBytes = headerBytes;
    fixture.width = width;
    fixture.height = height;
    fixture.bitCount = bitCount;
    fixture.compression = compression;
    fixture.bits = std::move(bits);
    if (bitCount <= 8) {
        for (std::uint32_t i = 0; i < (1u << bitCount); ++i) fixture.table.push_back(0x3A1F07u * (i + 1) & 0xFFFFFFu);
        fixture.coloursUsed = static_cast<std::uint32_t>(fixture.table.size());
    }
    return fixture;
}

BmpFixture WithMasks(BmpFixture fixture, std::vector<std::uint32_t> masks) {
    fixture.masks = std::move(masks);
    return fixture;
}

BmpFixture WithoutFileHeader(BmpFixture fixture) {
    fixture.fileHeader = false;
    return fixture;
}

// 7 x 3 pictures: rows of 7 pixels padded to 4 bytes.
constexpr std::int32_t kWidth = 7;
constexpr std::int32_t kHeight = 3;

class PeerBmp : public PeerCodecs, public ::testing::WithParamInterface<BmpPeerCase> {};

TEST_P(PeerBmp, OurPixelsAreThePeers) {
    const BmpPeerCase& c = GetParam();
    if (std::string(c.peer) == "magick" && !MagickAvailable()) GTEST_SKIP() << kNoMagick;
    const Bytes file = BmpBytes(c.fixture);
    WriteFile(Path("case.bmp"), file);
    codecs::Picture picture;
    const codecs::DecodeResult result = codecs::DecodeBmp(file.data(), file.size(), {}, picture);
    ASSERT_TRUE(result.ok()) << result.detail;
    bool readable = false;
    const Rgba theirs = PeerPixels(c.peer, Path("case.bmp"), &readable);
    ASSERT_TRUE(readable) << c.peer << " refuses it";
    EXPECT_LE(LargestDifference(AsRgba(picture), theirs, c.alpha), c.tolerance);
}

const std::vector<std::uint32_t> kMasks8888 = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};

INSTANTIATE_TEST_SUITE_P(
    Layouts, PeerBmp,
    ::testing::Values(
        BmpPeerCase{"OneBit", Bmp(40, kWidth, kHeight, 1, 0, Noise(12, 1)), "pillow", 0, true},
        BmpPeerCase{"FourBit", Bmp(40, kWidth, kHeight, 4, 0, Noise(12, 2)), "pillow", 0, true},
        BmpPeerCase{"EightBit", Bmp(40, kWidth, kHeight, 8, 0, Noise(24, 3)), "pillow", 0, true},
        BmpPeerCase{"TopDown24", Bmp(40, kWidth, -kHeight, 24, 0, Noise(72, 4)), "pillow", 0, true},
        BmpPeerCase{"NoFileHeader", WithoutFileHeader(Bmp(40, kWidth, kHeight, 24, 0, Noise(72, 5))), "pillow", 0,
                    true},
        BmpPeerCase{"Os2Core", Bmp(12, kWidth, kHeight, 8, 0, Noise(24, 6)), "pillow", 0, true},
        BmpPeerCase{"Os2Header64", Bmp(64, kWidth, kHeight, 4, 0, Noise(12, 7)), "pillow", 0, true},
        BmpPeerCase{"Rle8", Bmp(40, 4, 2, 8, 1, {3, 9, 1, 200, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1}), "pillow", 0, true},
        // Pillow drops the third pixel of an odd literal run.
        BmpPeerCase{"Rle4OddLiteral", Bmp(40, 4, 2, 4, 2, {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 1, 0x66, 0, 1}), "magick",
                    0, true},
        // Skipped pixels: colour 0 in both, transparent in ours only.
        BmpPeerCase{"Rle8EndOfLine", Bmp(40, 4, 2, 8, 1, {2, 7, 0, 0, 4, 3, 0, 0}), "pillow", 0, false},
        BmpPeerCase{"Sixteen555", Bmp(40, kWidth, kHeight, 16, 0, Noise(48, 8)), "pillow", 1, true},
        BmpPeerCase{"Sixteen565", WithMasks(Bmp(40, kWidth, kHeight, 16, 3, Noise(48, 9)), {0xF800, 0x07E0, 0x001F}),
                    "pillow", 1, true},
        BmpPeerCase{"AlphaMaskV4", WithMasks(Bmp(108, kWidth, kHeight, 32, 3, Noise(84, 10)), kMasks8888), "pillow", 0,
                    true},
        BmpPeerCase{"FourthByteAlpha", Bmp(40, kWidth, kHeight, 32, 0, Noise(84, 11)), "magick", 0, true},
        BmpPeerCase{"FourthByteIgnoredAfterV5", Bmp(124, kWidth, kHeight, 32, 0, Noise(84, 12)), "pillow", 0, true},
        // ImageMagick reads 10-bit fields a little short of the exact rule.
        BmpPeerCase{"TenBitFields",
                    WithMasks(Bmp(40, kWidth, kHeight, 32, 3, Noise(84, 13)), {0x3FF00000, 0x000FFC00, 0x000003FF}),
                    "magick", 1, true}),
    [](const ::testing::TestParamInfo<BmpPeerCase>& info) { return std::string(info.param.name); });

// JPEG files Pillow wrote (and one of ours): the same pixels within 2,
// CMYK by the formula and through its profile.
TEST_F(PeerCodecs, JpegsAreThePeersPixels) {
    const Bytes colour = Noise(48 * 32 * 3, 21);
    const Bytes grey = Noise(48 * 32, 22);
    Bytes inks = Noise(48 * 32 * 4, 23);
    const Bytes profile = CmykTestProfile();
    WriteFile(Path("cmyk.icc"), profile);
    codecs::Picture ours;
    FillPicture(ours, 48, 32, [&](int x, int y) {
        const std::size_t i = 3 * static_cast<std::size_t>(y * 48 + x);
        return Rgb{colour[i], colour[i + 1], colour[i + 2]};
    });
    WriteFile(Path("ours.jpg"), EncodeJpegBytes(ours, 85));
    struct Case {
        std::string file;
        const char* peer;
    };
    const Case cases[] = {
        {Path("ours.jpg"), "pillow"},
        {Make("grey-jpeg", 48, 32, grey, "grey.jpg"), "pillow"},
        {Make("progressive-jpeg", 48, 32, colour, "progressive.jpg"), "pillow"},
        {Make("cmyk-jpeg", 48, 32, inks, "cmyk.jpg"), "pillow"},
        {Make("cmyk-jpeg", 48, 32, inks, "cmyk-icc.jpg", Path("cmyk.icc")), "pillow-cms"},
    };
    for (const Case& c : cases) {
        const Bytes file = ReadFile(c.file);
        codecs::Picture picture;
        const codecs::DecodeResult result = codecs::DecodeJpeg(file.data(), file.size(), {}, picture);
        ASSERT_TRUE(result.ok()) << c.file << ": " << result.detail;
        bool readable = false;
        const Rgba theirs = PeerPixels(c.peer, c.file, &readable);
        ASSERT_TRUE(readable) << c.file;
        EXPECT_LE(LargestDifference(AsRgba(picture), theirs, true), 2) << c.file;
    }
}

// An interlaced PNG (written by ImageMagick) decodes to Pillow's pixels.
TEST_F(PeerCodecs, InterlacedPngsAreThePeersPixels) {
    if (!MagickAvailable()) GTEST_SKIP() << kNoMagick;
    const std::string file = Make("interlaced-png", 37, 29, Noise(37 * 29 * 3, 31), "interlaced.png");
    const Bytes bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 28u);
    ASSERT_EQ(bytes[28], 1) << "not interlaced";
    codecs::Picture picture;
    ASSERT_TRUE(codecs::DecodePng(bytes.data(), bytes.size(), {}, picture).ok());
    bool readable = false;
    EXPECT_EQ(LargestDifference(AsRgba(picture), PeerPixels("pillow", file, &readable), true), 0);
}

// Each EXIF orientation turns the picture as Pillow's exif_transpose does.
TEST_F(PeerCodecs, OrientationsAreExifTransposes) {
    const Bytes samples = Noise(5 * 3 * 3, 41);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string file = Make("oriented-png", 5, 3, samples, "oriented.png", std::to_string(orientation));
        const Bytes bytes = ReadFile(file);
        codecs::Picture picture;
        ASSERT_TRUE(codecs::DecodePng(bytes.data(), bytes.size(), {}, picture).ok());
        bool turned = false;
        ASSERT_TRUE(codecs::TurnUpright(picture, &turned).ok());
        EXPECT_EQ(turned, orientation != 1);
        bool readable = false;
        EXPECT_EQ(LargestDifference(AsRgba(picture), PeerPixels("pillow-upright", file, &readable), true), 0)
            << "orientation " << orientation;
    }
}

}  // namespace
}  // namespace zuzuviz::testing
