// Pillow's box filter as a check on our area resampling.  Where a new
// pixel covers whole old pixels (sizes divided or multiplied by whole
// numbers) the two rules agree, so each sample must lie within one of
// Pillow's; colour under alpha within two, since Pillow weights it by
// alpha through premultiplied 8-bit samples (1.85 from the exact mean at
// worst in these pictures, where ours is the exact mean rounded).  Skipped
// when no Python with Pillow can be found (Debian's python3-pil, or
// ZUZUVIZ_PEER_PYTHON).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/picture_resample.h"
#include "tests/support/peer_programs.h"
#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {
namespace {

std::string Quoted(const std::string& text) { return ShellQuoted(text); }

const PeerScript& Peer() { return PeerScript::For(ZUZUVIZ_RESIZE_SCRIPT, "Pillow"); }

// The pixels of Pillow's Image.resize(..., BOX) of an 8-bit picture.
std::vector<std::uint8_t> PillowBox(const codecs::Picture& picture, std::uint32_t width, std::uint32_t height) {
    static const char* const kModes[5] = {"", "L", "LA", "RGB", "RGBA"};
    // One pair of files per test: the suite's tests may run at once.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const std::string in = ::testing::TempDir() + "zuzuviz_resize_" + name + ".in";
    const std::string out = ::testing::TempDir() + "zuzuviz_resize_" + name + ".out";
    const std::string header = std::string(kModes[picture.Channels()]) + " " + std::to_string(picture.Width()) + " " +
                               std::to_string(picture.Height()) + "\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), picture.Data(), picture.Data() + picture.ByteCount());
    WriteFile(in, bytes);
    std::filesystem::remove(out);
    EXPECT_TRUE(Peer().Run("box " + Quoted(in) + " " + Quoted(out) + " " + std::to_string(width) + " " +
                           std::to_string(height)));
    std::vector<std::uint8_t> resized = ReadFile(out);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return resized;
}

struct PeerCase {
    unsigned channels;
    std::uint32_t width, height, toWidth, toHeight;
};

void PrintTo(const PeerCase& c, std::ostream* out) {
    *out << c.channels << " channels, " << c.width << "x" << c.height << " to " << c.toWidth << "x" << c.toHeight;
}

class PeerResample : public ::testing::TestWithParam<PeerCase> {};

TEST_P(PeerResample, AgreesWithPillowsBoxFilter) {
    const PeerScript& peer = Peer();
    if (!peer.available()) GTEST_SKIP() << peer.reason();
    const PeerCase& c = GetParam();
    std::uint32_t state = 12345;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 24;
    };
    // Alphas from 128 up: below, Pillow's premultiplied samples lose more.
    codecs::Picture picture;
    FillSamples(picture, c.width, c.height, c.channels, 8, [&](std::uint32_t, std::uint32_t, unsigned s) {
        const bool alpha = (c.channels == 2 || c.channels == 4) && s == c.channels - 1;
        return alpha ? 128 + next() / 2 : next();
    });
    codecs::Picture ours;
    ASSERT_TRUE(codecs::ResamplePicture(picture, c.toWidth, c.toHeight, ours).ok());
    const std::vector<std::uint8_t> theirs = PillowBox(picture, c.toWidth, c.toHeight);
    ASSERT_EQ(theirs.size(), ours.ByteCount());
    const bool alpha = ours.HasAlpha();
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        const bool colourUnderAlpha = alpha && i % c.channels != c.channels - 1;
        EXPECT_LE(std::abs(static_cast<int>(ours.Data()[i]) - static_cast<int>(theirs[i])), colourUnderAlpha ? 2 : 1)
            << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(WholeFactors, PeerResample,
                         ::testing::Values(PeerCase{1, 24, 18, 8, 6}, PeerCase{3, 30, 20, 10, 5},
                                           PeerCase{3, 7, 5, 21, 15}, PeerCase{2, 24, 18, 6, 9},
                                           PeerCase{4, 24, 18, 8, 6}, PeerCase{4, 6, 4, 12, 12}));

}  // namespace
}  // namespace zuzuviz::testing
