// Pillow, an independent BMP codec, as a check on both sides: it decodes the
// files our writer produced to the pixels we wrote, and our reader loads the
// files it wrote to the pixels it was given.  Skipped when no Python with
// Pillow can be found (Debian's python3-pil, or ZUZUVIZ_PEER_PYTHON).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dib/bmp_file.h"
#include "dib/dib_layout.h"
#include "tests/support/bmp_files.h"
#include "tests/support/dib_fixtures.h"
#include "tests/support/peer_programs.h"

namespace zuzuviz::testing {
namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // top row first
    bool operator==(const Picture& other) const {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};

void PrintTo(const Picture& picture, std::ostream* out) {
    *out << picture.width << " x " << picture.height << ":";
    for (const Rgb& p : picture.pixels) {
        *out << " " << int(p.red) << "/" << int(p.green) << "/" << int(p.blue);
    }
}

// The pixels of a packed DIB of 1, 4, 8 or 24 bits, top row first, read
// straight from its bytes.
Picture PixelsOf(HGLOBAL dib) {
    LockedBlock locked(dib);
    const BITMAPINFOHEADER& header = *locked.header();
    const std::uint8_t* table = locked.bytes() + header.biSize;
    const std::uint8_t* bits = table + 4 * header.biClrUsed;
    const std::uint32_t stride = RowStride(header.biBitCount, header.biWidth);
    const int bitCount = header.biBitCount;
    Picture picture;
    picture.width = header.biWidth;
    picture.height = static_cast<int>(AbsoluteRows(header.biHeight));
    for (int y = 0; y < picture.height; ++y) {
        const int stored = header.biHeight > 0 ? picture.height - 1 - y : y;
        const std::uint8_t* row = bits + static_cast<std::size_t>(stored) * stride;
        for (int x = 0; x < picture.width; ++x) {
            if (bitCount == 24) {
                picture.pixels.push_back(Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]});
                continue;
            }
            const int bit = x * bitCount;
            const int index = (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1 << bitCount) - 1);
            const std::uint8_t* entry = table + 4 * index;
            picture.pixels.push_back(Rgb{entry[2], entry[1], entry[0]});
        }
    }
    return picture;
}

std::string Quoted(const std::string& text) { return ShellQuoted(text); }

// Pillow's adaptor script, and the Python that runs it.
#ifdef ZUZUVIZ_PEER_SCRIPT
constexpr char kPeerScript[] = ZUZUVIZ_PEER_SCRIPT;
#else
constexpr char kPeerScript[] = "";  // not built on this platform: every test skips
#endif
const PeerScript& Peer() { return PeerScript::For(kPeerScript, "Pillow"); }

class PeerDecoder : public FileTest {
  protected:
    void SetUp() override {
        FileTest::SetUp();
        if (kPeerScript[0] == '\0') GTEST_SKIP() << "the Pillow peer check is not built on this platform";
        if (!Peer().available()) GTEST_SKIP() << Peer().reason();
    }

    // What Pillow decodes the file to.
    Picture Decode(const std::string& bmp) {
        const std::string raw = Path("decoded.raw");
        if (!Peer().Run("decode " + Quoted(bmp) + " " + Quoted(raw))) {
            ADD_FAILURE() << "Pillow could not decode " << bmp;
            return {};
        }
        const Bytes bytes = ReadFileBytes(raw);
        Picture picture;
        char line[64] = {};
        std::size_t end = 0;
        while (end < bytes.size() && end + 1 < sizeof line && bytes[end] != '\n') {
            line[end] = static_cast<char>(bytes[end]);
            ++end;
        }
        if (std::sscanf(line, "%d %d", &picture.width, &picture.height) != 2) return {};
        for (std::size_t i = end + 1; i + 2 < bytes.size(); i += 3) {
            picture.pixels.push_back(Rgb{bytes[i], bytes[i + 1], bytes[i + 2]});
        }
        return picture;
    }

    // The BMP file Pillow writes from `pixels` in `mode` (see pil_bmp.py).
    std::string Encode(const std::string& mode, int width, int height, const Bytes& pixels) {
        const std::string raw = Path("encode.raw");
        const std::string bmp = Path("pillow-" + mode + ".bmp");
        const std::string line = mode + " " + std::to_string(width) + " " + std::to_string(height) + "\n";
        WriteFileBytes(raw, Join({Bytes(line.begin(), line.end()), pixels}));
        EXPECT_TRUE(Peer().Run("encode " + Quoted(raw) + " " + Quoted(bmp)));
        return bmp;
    }
};

TEST_F(PeerDecoder, PillowDecodesOurFilesToThePixelsWeWrote) {
    const std::string coreFile = Path("core.bmp");
    WriteFileBytes(coreFile, Join({FileHeaderBytes(0), CoreHeaderBytes(5, 3, 8), TripleTable(256), Pattern(24, 200)}));
    BITMAPINFOHEADER sixteen = InfoHeader(5, 3, 8, 16);
    Bytes sixteenIndices = Pattern(24, 3);
    for (std::uint8_t& index : sixteenIndices) index &= 0x0F;
    struct Case {
        const char* name;
        std::function<HGLOBAL()> make;
        std::string source = {};  // a file Pillow reads for the pixels to expect
    };
    const Case cases[] = {
        {"24 bits, padded rows",
         [] {
             return NewDib24(3, 2, [](int x, int y) {
                 return Rgb{std::uint8_t(40 * x + 1), std::uint8_t(90 * y + 7), std::uint8_t(x * y + 200)};
             });
         }},
        {"24 bits, top-down", [] { return NewPackedDib(InfoHeader(2, -3, 24), {}, Pattern(24, 9)); }},
        {"8 bits, 256 entries",
         [] { return NewPackedDib(InfoHeader(5, 3, 8, 256), Quads(QuadTable(256)), Pattern(24, 5)); }},
        {"8 bits, 16 entries", [&] { return NewPackedDib(sixteen, Quads(QuadTable(16)), sixteenIndices); }},
        {"1 bit, padded rows",
         [] { return NewPackedDib(InfoHeader(9, 3, 1, 2), Quads(QuadTable(2)), Pattern(12, 0x5A)); }},
        {"core header read and saved again", [&] { return LoadDIBFromFile(coreFile.c_str()); }, coreFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedBlock dib(c.make());
        ASSERT_NE(dib.get(), nullptr);
        const Picture expected = c.source.empty() ? PixelsOf(dib.get()) : Decode(c.source);
        ASSERT_EQ(WriteDIBToFile(Path("ours.bmp").c_str(), dib.get()), 1);
        EXPECT_EQ(Decode(Path("ours.bmp")), expected);
        EXPECT_EQ(PixelsOf(dib.get()), expected);
    }
}

// Pillow reads masks after a 40-byte header for 16 and 32 bits (not the
// alpha form): a file with a gap before its bits, loaded and saved again,
// decodes to the same pixels.
TEST_F(PeerDecoder, BitFieldFilesDecodeAlikeAfterALoadAndASave) {
    for (const MaskedPicture& picture : MaskedPictures()) {
        if (picture.compression != BI_BITFIELDS) continue;
        SCOPED_TRACE(picture.name);
        WriteFileBytes(Path("in.bmp"), picture.File(6));
        OwnedBlock dib(LoadDIBFromFile(Path("in.bmp").c_str()));
        ASSERT_NE(dib.get(), nullptr);
        ASSERT_EQ(WriteDIBToFile(Path("ours.bmp").c_str(), dib.get()), 1);
        const Picture expected = Decode(Path("in.bmp"));
        ASSERT_EQ(expected.pixels.size(), 6u);
        EXPECT_EQ(Decode(Path("ours.bmp")), expected);
    }
}

TEST_F(PeerDecoder, OurReaderLoadsPillowsFilesToThePixelsItWasGiven) {
    const int width = 9;
    const int height = 3;
    const int count = width * height;
    const Bytes palette = Pattern(768, 11);
    const Bytes indices = Pattern(count, 100);
    Bytes greys = Pattern(count, 60);
    Bytes blackAndWhite(count);
    for (int i = 0; i < count; ++i) blackAndWhite[i] = (i * 5 % 3 == 0) ? 255 : 0;
    const Bytes rgb = Pattern(3 * count, 33);

    struct Case {
        const char* mode;
        Bytes input;
        std::function<Rgb(int)> expected;
    };
    const Case cases[] = {
        {"RGB", rgb,
         [&](int i) {
             return Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
         }},
        {"P", Join({palette, indices}),
         [&](int i) {
             const int at = 3 * indices[i];
             return Rgb{palette[at], palette[at + 1], palette[at + 2]};
         }},
        {"L", greys,
         [&](int i) {
             return Rgb{greys[i], greys[i], greys[i]};
         }},
        {"1", blackAndWhite,
         [&](int i) {
             return Rgb{blackAndWhite[i], blackAndWhite[i], blackAndWhite[i]};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Picture expected{width, height, {}};
        for (int i = 0; i < count; ++i) expected.pixels.push_back(c.expected(i));
        OwnedBlock dib(LoadDIBFromFile(Encode(c.mode, width, height, c.input).c_str()));
        ASSERT_NE(dib.get(), nullptr);
        EXPECT_EQ(PixelsOf(dib.get()), expected);
    }
}

}  // namespace
}  // namespace zuzuviz::testing
