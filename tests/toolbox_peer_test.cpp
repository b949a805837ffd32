// The toolbox beside its peers, run on the same pictures: Pillow's
// autocontrast for per-channel stretches with separate cut-offs and a mask
// (the same points, pixels within 1), ImageMagick's -level for explicit
// levels (pixels within 1).  Each is skipped with the reason where the
// peer cannot be found.
#include <gtest/gtest.h>

#include <zuzuviz/toolbox.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/peer_programs.h"
#include "tests/toolbox_fixtures.h"

namespace zuzuviz::testing {
namespace {

using CurvesPtr = std::unique_ptr<zuzuviz_curves, CurvesFree>;
using Bytes = std::vector<std::uint8_t>;

std::string Quoted(const std::string& text) { return ShellQuoted(text); }

bool RunCommand(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class PeerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("toolbox_peer_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

// Channels on ranges of their own, with a few outliers for the cut-offs to clip.
Picture8 CastPicture(std::int32_t width, std::int32_t height, unsigned seed) {
    Picture8 picture = RandomPicture8(width, height, ZUZUVIZ_RGB8, seed, 40, 160);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            picture.At(x, y, 1) = static_cast<std::uint8_t>(picture.At(x, y, 1) + 50);
            picture.At(x, y, 2) = static_cast<std::uint8_t>(picture.At(x, y, 2) / 2 + 10);
            if ((x * 7 + y * 3) % 53 == 0) picture.At(x, y, (x + y) % 3) = (x % 2) ? 250 : 2;
        }
    }
    return picture;
}

TEST_F(PeerTest, PerChannelCutOffsMatchPillowsAutocontrast) {
#ifndef ZUZUVIZ_TOOLBOX_PEER_SCRIPT
    GTEST_SKIP() << "the Pillow peer check is not built on this platform";
#else
    const std::string script = ZUZUVIZ_TOOLBOX_PEER_SCRIPT;
    std::string reason;
    const std::string python =
        FindPeerProgram("ZUZUVIZ_PEER_PYTHON", {"/usr/bin/python3", "python3"}, Quoted(script) + " probe", &reason);
    if (python.empty()) {
        GTEST_SKIP() << "no Python with Pillow found (" << reason
                     << "); install Debian's python3-pil with: scripts/install-deps peers";
    }
    struct Case {
        double low, high;
        bool masked;
    };
    const Case cases[] = {{0, 0, false},       {0.5, 0.5, false}, {2, 0, false}, {0, 3.7, false},
                          {1.25, 0.75, false}, {5, 10, false},    {1, 1, true},  {0.3, 2.2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "cutoff (" << c.low << ", " << c.high << ")" << (c.masked ? ", masked" : ""));
        Picture8 picture = CastPicture(40, 30, 91);
        std::vector<std::uint8_t> mask(40 * 30, 0);
        for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = (i / 40 + i % 40) % 3 != 0 ? 255 : 0;

        const std::string header = "40 30\n";
        Bytes raw(header.begin(), header.end());
        raw.insert(raw.end(), picture.samples.begin(), picture.samples.end());
        WriteAll(Path("in.raw"), raw);
        WriteAll(Path("mask.raw"), mask);
        char cutoffs[64];
        std::snprintf(cutoffs, sizeof cutoffs, "%.3f %.3f", c.low, c.high);
        ASSERT_TRUE(RunCommand(Quoted(python) + " " + Quoted(script) + " run " + Quoted(Path("in.raw")) + " " +
                               Quoted(Path("out.raw")) + " " + cutoffs +
                               (c.masked ? " " + Quoted(Path("mask.raw")) : std::string())));
        const Bytes out = ReadAll(Path("out.raw"));
        const auto newline = std::find(out.begin(), out.end(), '\n');
        ASSERT_NE(newline, out.end());
        std::istringstream pointsLine(std::string(out.begin(), newline));
        const Bytes pillow(newline + 1, out.end());
        ASSERT_EQ(pillow.size(), picture.samples.size());

        zuzuviz_options options = zuzuviz_default_options();
        options.mode = ZUZUVIZ_PER_CHANNEL;
        options.clip_black = c.low;
        options.clip_white = c.high;
        options.gamma = 1.0;  // Pillow's stretch is a straight line
        if (c.masked) options.mask = mask.data();
        zuzuviz_image image = picture.View();
        zuzuviz_status status;
        CurvesPtr curves(zuzuviz_analyse(&image, &options, &status));
        ASSERT_EQ(status, ZUZUVIZ_OK);
        for (int channel = 0; channel < 3; ++channel) {
            int low = -1, high = -1;
            pointsLine >> low >> high;
            std::int32_t black, white;
            zuzuviz_curves_points(curves.get(), channel, &black, &white);
            EXPECT_EQ(black, low) << "channel " << channel;
            EXPECT_EQ(white, high) << "channel " << channel;
        }
        ASSERT_EQ(zuzuviz_apply(&image, curves.get(), 1), ZUZUVIZ_OK);
        int worst = 0;
        for (std::size_t i = 0; i < pillow.size(); ++i)
            worst = std::max(worst, std::abs(pillow[i] - picture.samples[i]));
        EXPECT_LE(worst, 1);
    }
#endif
}

Bytes Ppm(const Picture8& picture) {
    const std::string header =
        "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    Bytes bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), picture.samples.begin(), picture.samples.end());
    return bytes;
}

// The samples of a binary PPM of 8 bits.
Bytes PpmSamples(const Bytes& file) {
    std::size_t at = 0;
    int fields = 0;
    while (at < file.size() && fields < 4) {
        if (file[at] == '#') {
            while (at < file.size() && file[at] != '\n') ++at;
        } else if (std::isspace(file[at])) {
            ++at;
        } else {
            while (at < file.size() && !std::isspace(file[at])) ++at;
            ++fields;
        }
    }
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, file.size())), file.end());
}

TEST_F(PeerTest, ExplicitLevelsMatchImageMagicksLevel) {
    std::string reason;
    const std::string convert = FindPeerProgram("ZUZUVIZ_PEER_CONVERT", {"/usr/bin/convert", "convert"},
                                                "-version | grep -q ImageMagick", &reason);
    if (convert.empty()) {
        GTEST_SKIP() << "ImageMagick's convert not found (" << reason
                     << "); install it with: scripts/install-deps peers";
    }
    struct Case {
        const char* arguments;
        zuzuviz_levels red, green, blue;
    };
    const zuzuviz_levels same = {0, 255, 1, 0, 255};
    const Case cases[] = {
        {"-level 20%,80%,1.5", {51, 204, 1.5, 0, 255}, {51, 204, 1.5, 0, 255}, {51, 204, 1.5, 0, 255}},
        {"-level 10%,90%,0.7", {25.5, 229.5, 0.7, 0, 255}, {25.5, 229.5, 0.7, 0, 255}, {25.5, 229.5, 0.7, 0, 255}},
        {"-level 0%,100%,2.2", {0, 255, 2.2, 0, 255}, {0, 255, 2.2, 0, 255}, {0, 255, 2.2, 0, 255}},
        {"-channel R -level 10%,60%,1.3 +channel", {25.5, 153, 1.3, 0, 255}, same, same},
        {"-channel GB -level 30%,70% +channel", same, {76.5, 178.5, 1, 0, 255}, {76.5, 178.5, 1, 0, 255}},
    };
    const Picture8 source = RandomPicture8(33, 21, ZUZUVIZ_RGB8, 101);
    WriteAll(Path("in.ppm"), Ppm(source));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ASSERT_TRUE(RunCommand(Quoted(convert) + " " + Quoted(Path("in.ppm")) + " " + c.arguments + " -depth 8 " +
                               Quoted("ppm:" + Path("out.ppm"))));
        const Bytes theirs = PpmSamples(ReadAll(Path("out.ppm")));
        ASSERT_EQ(theirs.size(), source.samples.size());
        const zuzuviz_levels levels[3] = {c.red, c.green, c.blue};
        zuzuviz_status status;
        CurvesPtr curves(zuzuviz_levels_curves(8, levels, &status));
        ASSERT_EQ(status, ZUZUVIZ_OK);
        Picture8 ours = source;
        zuzuviz_image image = ours.View();
        ASSERT_EQ(zuzuviz_apply(&image, curves.get(), 1), ZUZUVIZ_OK);
        int worst = 0;
        for (std::size_t i = 0; i < theirs.size(); ++i) worst = std::max(worst, std::abs(theirs[i] - ours.samples[i]));
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
}  // namespace zuzuviz::testing
