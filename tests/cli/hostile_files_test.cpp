// Small hostile files (tests/hostile/, written by bench/hostile_files.py):
// each declares a picture far larger than its data can fill, and each is
// refused before a byte of pixels is allocated, with damage accepted too.
// And no output byte that its input did not decide: a file whose codec
// leaves part of a strip unwritten, read by the tool after another
// picture in the same worker, shows its own bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "codecs/bmp_codec.h"
#include "codecs/gif_codec.h"
#include "codecs/jpeg_codec.h"
#include "codecs/png_codec.h"
#include "codecs/tiff_codec.h"
#include "codecs/webp_codec.h"
#include "tests/cli/picture_fixtures.h"
#include "tests/cli/tiff_fixtures.h"
#include "tests/cli/tool_folder.h"

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;
using Decoder = codecs::DecodeResult (*)(const std::uint8_t*, std::size_t, const codecs::DecodeOptions&,
                                         codecs::Picture&);

Decoder DecoderFor(const std::filesystem::path& path) {
    const std::string suffix = path.extension().string();
    if (suffix == ".bmp") return codecs::DecodeBmp;
    if (suffix == ".png") return codecs::DecodePng;
    if (suffix == ".jpg") return codecs::DecodeJpeg;
    if (suffix == ".tif") return codecs::DecodeTiff;
    if (suffix == ".webp") return codecs::DecodeWebp;
    if (suffix == ".gif") return codecs::DecodeGif;
    return nullptr;
}

TEST(HostileFiles, AreRefusedBeforeTheirPixelsAreAllocated) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ZUZUVIZ_HOSTILE_DIR)) files.push_back(entry.path());
    ASSERT_GE(files.size(), 10u);
    codecs::DecodeOptions accept;
    accept.acceptDamaged = true;
    for (const std::filesystem::path& path : files) {
        const Decoder decode = DecoderFor(path);
        ASSERT_NE(decode, nullptr) << path;
        const std::vector<std::uint8_t> bytes = ReadFile(path.string());
        ASSERT_LT(bytes.size(), 1024u) << path;
        for (const codecs::DecodeOptions& options : {codecs::DecodeOptions(), accept}) {
            codecs::Picture picture;
            const codecs::DecodeResult result = decode(bytes.data(), bytes.size(), options, picture);
            EXPECT_TRUE(result.status == DecodeStatus::OverPixelLimit || result.status == DecodeStatus::Damaged)
                << path.filename() << ": " << result.detail;
            EXPECT_EQ(picture.Capacity(), 0u) << path.filename() << ": " << result.detail;
        }
    }
}

// The run-length and lossless files at a raised limit: read, at the
// size they declare (their memory is measured by bench/hostile_memory.py).
TEST(HostileFiles, ARaisedLimitLetsDataPoorPicturesThrough) {
    codecs::DecodeOptions raised;
    raised.pixelLimit = std::uint64_t{1} << 32;
    // A small version of each, under the free allowance, and one past it.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
    };
    std::vector<std::uint8_t> endOfPicture =
        ReadFile(std::string(ZUZUVIZ_HOSTILE_DIR) + "/rle8-end-of-picture-23000.bmp");
    // 3000 x 3000: 9 Mpx of grey and alpha, past the 16 MB free allowance.
    for (unsigned i = 18; i < 26; i += 4) {
        endOfPicture[i] = static_cast<std::uint8_t>(3000 & 0xFF);
        endOfPicture[i + 1] = static_cast<std::uint8_t>(3000 >> 8);
        endOfPicture[i + 2] = 0;
        endOfPicture[i + 3] = 0;
    }
    codecs::Picture picture;
    EXPECT_EQ(codecs::DecodeBmp(endOfPicture.data(), endOfPicture.size(), {}, picture).status,
              DecodeStatus::OverPixelLimit);
    ASSERT_TRUE(codecs::DecodeBmp(endOfPicture.data(), endOfPicture.size(), raised, picture).ok());
    EXPECT_EQ(picture.Width(), 3000u);
    EXPECT_EQ(picture.Channels(), 2u);
    EXPECT_TRUE(picture.info.alphaMarksSkippedPixels);

    // The lossless file of one colour at 2500 x 2500: its sizes are the 28
    // bits after the signature byte of its bitstream.
    std::vector<std::uint8_t> solid = ReadFile(std::string(ZUZUVIZ_HOSTILE_DIR) + "/vp8l-solid-16383.webp");
    ASSERT_EQ(solid[20], 0x2F);
    const std::uint32_t sides = (2500u - 1) | (2500u - 1) << 14;
    for (unsigned i = 0; i < 4; ++i) solid[21 + i] = static_cast<std::uint8_t>(sides >> (8 * i));
    EXPECT_EQ(codecs::DecodeWebp(solid.data(), solid.size(), {}, picture).status, DecodeStatus::OverPixelLimit);
    ASSERT_TRUE(codecs::DecodeWebp(solid.data(), solid.size(), raised, picture).ok());
    ASSERT_EQ(picture.Width(), 2500u);
    ASSERT_EQ(picture.Channels(), 3u);
    for (std::size_t i = 0; i < picture.ByteCount(); i += 3) {
        ASSERT_EQ(picture.Data()[i], 64);
        ASSERT_EQ(picture.Data()[i + 1], 128);
        ASSERT_EQ(picture.Data()[i + 2], 192);
    }
}

class StaleMemory : public ToolFolderTest {
  protected:
    StaleMemory() : ToolFolderTest("stale-memory-") {}
};

// One worker reads a picture, then a TIFF whose Deflate strip holds more
// than its rows: the second output is the negative of the TIFF's own
// bytes, nothing of the first picture's or of any other memory.
TEST_F(StaleMemory, ATiffAfterAnotherPictureShowsOnlyItsOwnBytes) {
    codecs::Picture secret;
    FillSamples(secret, 32, 32, 3, 8, [](std::uint32_t x, std::uint32_t, unsigned c) { return c == 0 ? 201u : x; });
    WriteFile(Path("secret.png").string(), EncodePngBytes(secret));
    WriteFile(Path("leak.tif").string(), OverlongDeflateStripTiff(32, 0x10));
    const ToolRun run = Zuzuviz("invert -j 1 --out-dir out secret.png leak.tif");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::uint8_t> written = ReadFile(Path("out/leak.tif").string());
    codecs::Picture picture;
    ASSERT_TRUE(codecs::DecodeTiff(written.data(), written.size(), {}, picture).ok());
    ASSERT_EQ(picture.ByteCount(), 32u * 32u * 3u);
    for (std::size_t i = 0; i < picture.ByteCount(); ++i) ASSERT_EQ(picture.Data()[i], 0xEF) << i;
}

}  // namespace
}  // namespace zuzuviz::testing
