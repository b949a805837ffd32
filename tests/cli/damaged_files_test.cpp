// Damaged PNG and JPEG files: every checksum and stream error and every
// decoder warning is refused, --accept-damaged decodes what is there, and
// a few bytes that declare a huge picture are refused before anything is
// allocated, or cost the rows they hold.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "codecs/jpeg_codec.h"
#include "codecs/png_codec.h"
#include "tests/cli/picture_fixtures.h"

namespace zuzuviz::testing {
namespace {

using codecs::DecodeStatus;
using Bytes = std::vector<std::uint8_t>;

Rgb Gradient(int x, int y) {
    return Rgb{static_cast<std::uint8_t>(4 * x), static_cast<std::uint8_t>(4 * y), static_cast<std::uint8_t>(x ^ y)};
}

codecs::DecodeOptions Accepting() {
    codecs::DecodeOptions options;
    options.acceptDamaged = true;
    return options;
}

// Where the first chunk of that type starts, at its length field.
std::size_t ChunkAt(const Bytes& png, const char* type) {
    for (std::size_t at = 8; at + 8 <= png.size();) {
        if (std::memcmp(png.data() + at + 4, type, 4) == 0) return at;
        const std::size_t length =
            std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 | std::size_t{png[at + 2]} << 8 | png[at + 3];
        at += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return 0;
}

bool RowsEqual(const codecs::Picture& a, const codecs::Picture& b, std::uint32_t rows) {
    return a.Stride() == b.Stride() && std::memcmp(a.Data(), b.Data(), a.Stride() * rows) == 0;
}

bool RowsAre(const codecs::Picture& picture, std::uint32_t from, std::uint8_t value) {
    for (std::uint32_t y = from; y < picture.Height(); ++y) {
        for (std::size_t i = 0; i < picture.Stride(); ++i) {
            if (picture.Row(y)[i] != value) return false;
        }
    }
    return true;
}

void PutChunk(Bytes& png, const char* type, const Bytes& data) {
    const auto length = static_cast<std::uint32_t>(data.size());
    png.insert(png.end(), {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                           static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    const uLong crc = crc32(0, typed.data(), static_cast<uInt>(typed.size()));
    png.insert(png.end(), typed.begin(), typed.end());
    png.insert(png.end(), {static_cast<std::uint8_t>(crc >> 24), static_cast<std::uint8_t>(crc >> 16),
                           static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
}

// A grey PNG interlaced by Adam7, sample 100 + x + y, its passes stored
// uncompressed so that a cut keeps the passes before it.
Bytes InterlacedGreyPng(std::uint32_t width, std::uint32_t height) {
    static const unsigned kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    Bytes raw;
    for (const auto& pass : kPasses) {
        for (std::uint32_t y = pass[1]; y < height && pass[0] < width; y += pass[3]) {
            raw.push_back(0);  // no filter
            for (std::uint32_t x = pass[0]; x < width; x += pass[2])
                raw.push_back(static_cast<std::uint8_t>(100 + x + y));
        }
    }
    Bytes stored(compressBound(raw.size()));
    uLongf storedBytes = stored.size();
    EXPECT_EQ(compress2(stored.data(), &storedBytes, raw.data(), raw.size(), 0), Z_OK);
    stored.resize(storedBytes);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(png, "IHDR",
             {0, 0, 0, static_cast<std::uint8_t>(width), 0, 0, 0, static_cast<std::uint8_t>(height), 8, 0, 0, 0, 1});
    PutChunk(png, "IDAT", stored);
    PutChunk(png, "IEND", {});
    return png;
}

class DamagedPng : public ::testing::Test {
  protected:
    void SetUp() override {
        FillPicture(source_, 64, 64, Gradient);
        png_ = EncodePngBytes(source_, 0);  // stored: every byte of a row is where it is
    }
    codecs::Picture source_;
    Bytes png_;
};

// A checksum or stream error anywhere is damage; ignoring checksums gives
// the pixels back when only a checksum was wrong.
TEST_F(DamagedPng, ChecksumAndStreamErrorsAreRefusedAndAcceptedOnRequest) {
    Bytes badImageCrc = png_;
    const std::size_t idat = ChunkAt(png_, "IDAT");
    badImageCrc[idat + 8 + 100] ^= 0x01;  // a sample, under the chunk's CRC and the stream's Adler-32
    Bytes badAncillaryCrc = WithChunkAfterHeader(png_, "tEXt", {'k', 0, 'v'});
    badAncillaryCrc[ChunkAt(badAncillaryCrc, "tEXt") + 8] ^= 0x01;
    Bytes badHeaderCrc = png_;
    badHeaderCrc[29] ^= 0x01;  // IHDR's own CRC
    Bytes noEnd(png_.begin(), png_.begin() + static_cast<std::ptrdiff_t>(ChunkAt(png_, "IEND")));
    for (const Bytes* file : {&badImageCrc, &badAncillaryCrc, &badHeaderCrc, &noEnd}) {
        codecs::Picture picture;
        const codecs::DecodeResult result = codecs::DecodePng(file->data(), file->size(), {}, picture);
        EXPECT_EQ(result.status, DecodeStatus::Damaged) << result.detail;
        EXPECT_TRUE(picture.Empty());
        ASSERT_TRUE(codecs::DecodePng(file->data(), file->size(), Accepting(), picture).ok());
        ASSERT_EQ(picture.info.damage.size(), 1u);
        EXPECT_EQ(picture.info.damage[0], result.detail);
    }
    codecs::Picture picture;
    EXPECT_EQ(codecs::DecodePng(badHeaderCrc.data(), badHeaderCrc.size(), {}, picture).detail,
              "invalid chunk checksum");
    ASSERT_TRUE(codecs::DecodePng(badAncillaryCrc.data(), badAncillaryCrc.size(), Accepting(), picture).ok());
    EXPECT_TRUE(RowsEqual(picture, source_, 64));
}

// An ancillary chunk that libspng sets aside as invalid is damage, named;
// accepted, the picture is whole and the warning says what was dropped.
TEST_F(DamagedPng, InvalidAncillaryChunksAreDamage) {
    struct Case {
        const char* type;
        Bytes data;
        const char* detail;
    };
    const Bytes gamma = {0, 0, 0xB1, 0x8F};
    const Case cases[] = {
        {"pHYs", Bytes(8), "its pHYs chunk is invalid or out of place, dropped"},
        {"gAMA", Bytes(4), "its gAMA chunk is invalid or out of place, dropped"},
        {"sRGB", {9}, "its sRGB chunk is invalid or out of place, dropped"},
        {"iCCP",
         {'p', 0, 0, 'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'},
         "its iCCP chunk is invalid or out of place, dropped"},
        {"tRNS", Bytes(2), "its tRNS chunk is invalid or out of place, dropped"},
        {"tEXt", {'n', 'o', ' ', 'n', 'u', 'l'}, "1 of its 1 text chunks are invalid or out of place, dropped"},
        {"tIME", {7, 228, 13, 1, 0, 0, 0}, "its tIME chunk is invalid or out of place, dropped"},
    };
    for (const Case& c : cases) {
        const Bytes file = WithChunkAfterHeader(png_, c.type, c.data);
        codecs::Picture picture;
        const codecs::DecodeResult result = codecs::DecodePng(file.data(), file.size(), {}, picture);
        EXPECT_EQ(result.status, DecodeStatus::Damaged) << c.type;
        EXPECT_EQ(result.detail, c.detail);
        EXPECT_TRUE(picture.Empty());
        ASSERT_TRUE(codecs::DecodePng(file.data(), file.size(), Accepting(), picture).ok()) << c.type;
        EXPECT_EQ(picture.info.damage, std::vector<std::string>{c.detail});
        EXPECT_TRUE(RowsEqual(picture, source_, 64));
    }
    const Bytes twice = WithChunkAfterHeader(WithChunkAfterHeader(png_, "gAMA", gamma), "gAMA", gamma);
    codecs::Picture picture;
    EXPECT_EQ(codecs::DecodePng(twice.data(), twice.size(), {}, picture).detail,
              "it has 2 gAMA chunks, all but the first dropped");
    // Sound ones, and chunks libspng does not know, are no damage.
    Bytes sound = WithChunkAfterHeader(png_, "gAMA", gamma);
    sound = WithChunkAfterHeader(sound, "tEXt", {'k', 0, 'v'});
    sound = WithChunkAfterHeader(sound, "vpAg", Bytes(9));
    ASSERT_TRUE(codecs::DecodePng(sound.data(), sound.size(), {}, picture).ok());
    EXPECT_TRUE(picture.info.damage.empty());
}

// A file cut inside its image data: refused, or with --accept-damaged the
// rows that arrived and zeros below them, as Pillow fills them.
TEST_F(DamagedPng, CutFilesKeepTheRowsThatArrived) {
    const Bytes cut(png_.begin(), png_.begin() + static_cast<std::ptrdiff_t>(png_.size() / 2));
    codecs::Picture picture;
    EXPECT_EQ(codecs::DecodePng(cut.data(), cut.size(), {}, picture).detail, "premature end of data");
    ASSERT_TRUE(codecs::DecodePng(cut.data(), cut.size(), Accepting(), picture).ok());
    // About half the rows are there; the last of them may be cut.
    EXPECT_TRUE(RowsEqual(picture, source_, 30));
    EXPECT_TRUE(RowsAre(picture, 33, 0));

    // Whatever the buffer held before, rows that never arrive are 0.
    codecs::Picture soiled;
    ASSERT_TRUE(soiled.Allocate(64, 64, 4, 8).ok());
    std::memset(soiled.Data(), 0xA5, soiled.ByteCount());
    const Bytes stub(png_.begin(), png_.begin() + static_cast<std::ptrdiff_t>(ChunkAt(png_, "IDAT") + 20));
    ASSERT_TRUE(codecs::DecodePng(stub.data(), stub.size(), Accepting(), soiled).ok());
    EXPECT_TRUE(RowsAre(soiled, 0, 0));

    // Interlaced: the passes that arrived, 0 where none did.
    const Bytes interlaced = InterlacedGreyPng(16, 16);
    const std::size_t data = ChunkAt(interlaced, "IDAT") + 8;
    const Bytes cutPasses(interlaced.begin(), interlaced.begin() + static_cast<std::ptrdiff_t>(data + 60));
    std::memset(soiled.Data(), 0xA5, soiled.ByteCount());
    ASSERT_TRUE(codecs::DecodePng(cutPasses.data(), cutPasses.size(), Accepting(), soiled).ok());
    ASSERT_EQ(soiled.Channels(), 1u);
    EXPECT_EQ(SampleAt(soiled, 8, 8, 0), 116u);  // the first pass
    EXPECT_EQ(SampleAt(soiled, 15, 15, 0), 0u);  // the last
    for (std::uint32_t y = 0; y < 16; ++y) {
        for (std::uint32_t x = 0; x < 16; ++x) {
            const std::uint32_t sample = SampleAt(soiled, x, y, 0);
            EXPECT_TRUE(sample == 0 || sample == 100 + x + y) << x << ", " << y << ": " << sample;
        }
    }
}

// Memory follows the rows that arrive: a file whose data stops after a
// few of its 4000 rows never holds room for the others.
TEST_F(DamagedPng, RowsAreAllocatedAsTheyArrive) {
    codecs::Picture noise;
    std::uint32_t state = 1;
    FillSamples(noise, 1000, 4000, 1, 8, [&](std::uint32_t, std::uint32_t, unsigned) {
        state = state * 1103515245u + 12345u;
        return state >> 24;
    });
    const Bytes png = EncodePngBytes(noise, 0);
    const Bytes cut(png.begin(), png.begin() + 20000);  // some 19 rows
    codecs::Picture picture;
    EXPECT_EQ(codecs::DecodePng(cut.data(), cut.size(), {}, picture).status, DecodeStatus::Damaged);
    EXPECT_LT(picture.Capacity(), 64u * 1000u);
}

// 69 bytes that declare 26000 x 26000 pixels: over the default limit, and
// below a raised one refused for its data before anything is allocated.
TEST_F(DamagedPng, AHugeHeaderOverTinyDataCostsNothing) {
    const Bytes bomb = WithHeaderSize(RawPng(1, 1, 8, 2, {1, 2, 3}), 26000, 26000);
    ASSERT_EQ(bomb.size(), 69u);
    codecs::Picture picture;
    EXPECT_EQ(codecs::DecodePng(bomb.data(), bomb.size(), {}, picture).status, DecodeStatus::OverPixelLimit);
    codecs::DecodeOptions raised;
    raised.pixelLimit = 1000000000;
    const codecs::DecodeResult result = codecs::DecodePng(bomb.data(), bomb.size(), raised, picture);
    EXPECT_EQ(result.status, DecodeStatus::Damaged);
    EXPECT_EQ(result.detail, "too little image data for 26000 x 26000 pixels");
    EXPECT_EQ(picture.Capacity(), 0u);
}

class DamagedJpeg : public ::testing::Test {
  protected:
    void SetUp() override {
        FillPicture(source_, 64, 64, Gradient);
        jpeg_ = EncodeJpegBytes(source_, 90, codecs::JpegSubsampling::Yuv444);
        ASSERT_TRUE(codecs::DecodeJpeg(jpeg_.data(), jpeg_.size(), {}, whole_).ok());
    }

    // The offset of the first scan's data.
    std::size_t ScanData() const {
        for (std::size_t at = 2; at + 4 < jpeg_.size(); ++at) {
            if (jpeg_[at] == 0xFF && jpeg_[at + 1] == 0xDA) return at + 2 + (jpeg_[at + 2] << 8 | jpeg_[at + 3]);
        }
        ADD_FAILURE() << "no scan";
        return 0;
    }

    codecs::Picture source_;
    codecs::Picture whole_;
    Bytes jpeg_;
};

// A file cut short is refused from its markers alone; accepted, the rows
// the data reached decode as before and the rest is grey.
TEST_F(DamagedJpeg, CutFilesAreRefusedOrEndInGrey) {
    const Bytes cut(jpeg_.begin(),
                    jpeg_.begin() + static_cast<std::ptrdiff_t>(ScanData() + (jpeg_.size() - ScanData()) / 2));
    codecs::Picture picture;
    const codecs::DecodeResult result = codecs::DecodeJpeg(cut.data(), cut.size(), {}, picture);
    EXPECT_EQ(result.status, DecodeStatus::Damaged);
    EXPECT_EQ(result.detail, "premature end of data");
    EXPECT_EQ(picture.Capacity(), 0u);

    ASSERT_TRUE(codecs::DecodeJpeg(cut.data(), cut.size(), Accepting(), picture).ok());
    EXPECT_TRUE(RowsEqual(picture, whole_, 16));
    EXPECT_TRUE(RowsAre(picture, 56, 128));
    ASSERT_EQ(picture.info.damage.size(), 1u);
    EXPECT_EQ(picture.info.damage[0].rfind("premature end of data", 0), 0u);
}

// Corrupt data makes libjpeg warn: its words name the damage.
TEST_F(DamagedJpeg, DecoderWarningsAreDamage) {
    Bytes corrupt = jpeg_;
    for (std::size_t at = ScanData() + 40; at < ScanData() + 60; ++at) corrupt[at] = 0x55;
    codecs::Picture picture;
    const codecs::DecodeResult result = codecs::DecodeJpeg(corrupt.data(), corrupt.size(), {}, picture);
    EXPECT_EQ(result.status, DecodeStatus::Damaged);
    EXPECT_EQ(result.detail.rfind("Corrupt JPEG data", 0), 0u) << result.detail;
    EXPECT_TRUE(picture.Empty());
    ASSERT_TRUE(codecs::DecodeJpeg(corrupt.data(), corrupt.size(), Accepting(), picture).ok());
    ASSERT_EQ(picture.info.damage.size(), 1u);
    EXPECT_EQ(picture.info.damage[0].rfind(result.detail, 0), 0u);
}

// A frame of 26000 x 26000 over the data of 64 x 64, sequential or
// progressive: refused for its data, before any allocation.
TEST_F(DamagedJpeg, AHugeFrameOverTinyDataCostsNothing) {
    codecs::JpegSettings progressive;
    progressive.progressive = true;
    progressive.quality = 90;
    Bytes progressiveJpeg;
    std::string error;
    ASSERT_EQ(codecs::EncodeJpeg(source_, progressive, progressiveJpeg, error), codecs::EncodeStatus::Ok);
    codecs::DecodeOptions raised;
    raised.pixelLimit = 1000000000;
    for (Bytes bomb : {jpeg_, progressiveJpeg}) {
        for (std::size_t at = 2; at + 9 < bomb.size(); ++at) {
            if (bomb[at] == 0xFF && (bomb[at + 1] == 0xC0 || bomb[at + 1] == 0xC2)) {
                bomb[at + 5] = bomb[at + 7] = 0x65;  // height and width 26000
                bomb[at + 6] = bomb[at + 8] = 0x90;
                break;
            }
        }
        codecs::Picture picture;
        EXPECT_EQ(codecs::DecodeJpeg(bomb.data(), bomb.size(), {}, picture).status, DecodeStatus::OverPixelLimit);
        const codecs::DecodeResult result = codecs::DecodeJpeg(bomb.data(), bomb.size(), raised, picture);
        EXPECT_EQ(result.status, DecodeStatus::Damaged);
        EXPECT_EQ(result.detail, "too little data for 26000 x 26000 pixels");
        EXPECT_EQ(picture.Capacity(), 0u);
    }
}

// Frames an 8-bit libjpeg cannot read are unsupported, not damaged.
TEST_F(DamagedJpeg, UnreadableFramesAreUnsupported) {
    // The frame header's marker and fields: precision, then height.
    const auto withFrame = [&](std::uint8_t marker, std::uint8_t precision, std::uint16_t height) {
        Bytes changed = jpeg_;
        for (std::size_t at = 2; at + 9 < changed.size(); ++at) {
            if (changed[at] == 0xFF && changed[at + 1] == 0xC0) {
                changed[at + 1] = marker;
                changed[at + 4] = precision;
                changed[at + 5] = static_cast<std::uint8_t>(height >> 8);
                changed[at + 6] = static_cast<std::uint8_t>(height);
                break;
            }
        }
        return changed;
    };
    // 501 progressive scans of one DC bit each.
    Bytes scans = {0xFF, 0xD8, 0xFF, 0xC2, 0, 11, 8, 0, 8, 0, 8, 1, 1, 0x11, 0};
    for (int i = 0; i < 501; ++i) scans.insert(scans.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0, 0, 0x00});
    scans.insert(scans.end(), {0xFF, 0xD9});
    struct Case {
        Bytes file;
        std::string detail;
    };
    const Case cases[] = {
        {withFrame(0xC0, 12, 64), "12-bit JPEG"},
        {withFrame(0xC3, 8, 64), "lossless JPEG"},
        {withFrame(0xC0, 8, 0), "JPEG whose height follows its first scan (DNL)"},
        {scans, "JPEG of more than 500 scans"},
    };
    for (const Case& c : cases) {
        codecs::Picture picture;
        const codecs::DecodeResult result = codecs::DecodeJpeg(c.file.data(), c.file.size(), {}, picture);
        EXPECT_EQ(result.status, DecodeStatus::UnsupportedLayout) << c.detail << ": " << result.detail;
        EXPECT_EQ(result.detail, c.detail);
    }
}

}  // namespace
}  // namespace zuzuviz::testing
