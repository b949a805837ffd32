// DIBImage persistence: which block LoadFromFile gives up and takes over,
// SaveToFile around the writer, and the frame SaveEncodedToFile gives a
// derived encoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dib/dib_layout.h"
#include "image/dib_image.h"
#include "tests/support/bmp_files.h"
#include "tests/support/counting_image.h"
#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {
namespace {

using test_controls::PlatformCall;

Bytes TrueColourFile(std::int32_t height) {
    const std::uint32_t bits = 8 * AbsoluteRows(height);
    return Join({FileHeaderBytes(54, 54 + bits), AsBytes(InfoHeader(2, height, 24)), Pattern(bits)});
}

class DIBImageFiles : public FileTest {};

TEST_F(DIBImageFiles, LoadFromFileReleasesTheHeldBlockFirstInEveryCase) {
    WriteFileBytes(Path("short.bmp"), Pattern(13));
    WriteFileBytes(Path("good.bmp"), TrueColourFile(2));
    const std::string missing = Path("missing.bmp");
    const std::string refused = Path("short.bmp");
    const std::string good = Path("good.bmp");
    struct Case {
        const char* name;
        const char* fileName;
        int result;
    };
    for (const Case& c : {Case{"null name", nullptr, 0}, Case{"missing file", missing.c_str(), 0},
                          Case{"refused file", refused.c_str(), 0}, Case{"good file", good.c_str(), 1}}) {
        SCOPED_TRACE(c.name);
        CountingImage image;
        image.Create(3, 3, 24);
        ASSERT_TRUE(image.IsValid());
        const std::size_t blocks = test_controls::LiveGlobalBlocks();
        image.freeCalls = 0;

        EXPECT_EQ(image.LoadFromFile(c.fileName), c.result);
        EXPECT_EQ(image.freeCalls, 1);
        EXPECT_EQ(image.IsValid(), c.result);
        if (test_controls::Available()) {
            EXPECT_EQ(test_controls::LiveGlobalBlocks(), blocks - 1 + c.result) << "the former block is released";
        }
    }
}

TEST_F(DIBImageFiles, LoadedImageHoldsItsBlockWithOneLock) {
    WriteFileBytes(Path("in.bmp"), TrueColourFile(2));
    DIBImage image;
    ASSERT_EQ(image.LoadFromFile(Path("in.bmp").c_str()), 1);
    ASSERT_NE(image.GetHandle(), nullptr);
    EXPECT_EQ(LockCount(image.GetHandle()), 1u);
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetBitCount(), 24);
    EXPECT_EQ(Bytes(image.GetBits(), image.GetBits() + 16), Pattern(16));
}

TEST_F(DIBImageFiles, LoadedBlockThatCannotBeLockedIsReleased) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    WriteFileBytes(Path("in.bmp"), TrueColourFile(2));
    DIBImage image;
    // The reader takes three locks of its own; the fourth is the image's.
    ScopedFault fault(PlatformCall::GlobalLock, 4);
    EXPECT_EQ(image.LoadFromFile(Path("in.bmp").c_str()), 0);
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(test_controls::LiveGlobalBlocks(), 0u);
}

TEST_F(DIBImageFiles, TopDownFileLoadsAndSavesUnchanged) {
    const Bytes file = TrueColourFile(-3);
    WriteFileBytes(Path("in.bmp"), file);
    DIBImage image;
    ASSERT_EQ(image.LoadFromFile(Path("in.bmp").c_str()), 1);
    EXPECT_EQ(image.GetHeight(), -3);
    for (int row : {0, 1, 2}) EXPECT_EQ(image.GetRow(row), nullptr) << row;
    ASSERT_EQ(image.SaveToFile(Path("out.bmp").c_str()), 1);
    EXPECT_EQ(ReadFileBytes(Path("out.bmp")), file);
}

// A 24-bit file whose biSizeImage is short of its rows, every row in the
// file: the block holds them all, and the pixel walkers take it.
TEST_F(DIBImageFiles, ShortTrueColourSizeLoadsEveryRowAndCanBeWalked) {
    BITMAPINFOHEADER header = InfoHeader(2, 3, 24);
    header.biSizeImage = 10;  // of 24
    WriteFileBytes(Path("in.bmp"), Join({FileHeaderBytes(54, 78), AsBytes(header), Pattern(24)}));
    DIBImage image;
    ASSERT_EQ(image.LoadFromFile(Path("in.bmp").c_str()), 1);
    EXPECT_EQ(image.GetHeader()->biSizeImage, 24u);
    EXPECT_EQ(image.Invert(), 1);
    EXPECT_NE(image.GetRow(2), nullptr);
}

TEST_F(DIBImageFiles, SaveToFileWritesTheHeldBlockAndKeepsIt) {
    DIBImage empty;
    EXPECT_EQ(empty.SaveToFile(Path("empty.bmp").c_str()), 0);
    EXPECT_FALSE(FileExists(Path("empty.bmp")));

    WriteFileBytes(Path("in.bmp"), TrueColourFile(2));
    DIBImage image;
    ASSERT_EQ(image.LoadFromFile(Path("in.bmp").c_str()), 1);
    BITMAPINFOHEADER* header = image.GetHeader();
    ASSERT_EQ(image.SaveToFile(Path("out.bmp").c_str()), 1);
    EXPECT_EQ(ReadFileBytes(Path("out.bmp")), TrueColourFile(2));
    EXPECT_EQ(image.GetHeader(), header);
    EXPECT_EQ(LockCount(image.GetHandle()), 1u);
    EXPECT_EQ(image.SaveToFile(nullptr), 0);
}

// Colour masks survive a load and a save: a file in its plain form comes
// back byte for byte, and one with a gap before its bits comes back in the
// plain form (the peer check decodes both to the same pixels).
TEST_F(DIBImageFiles, BitFieldFilesComeBackWithTheirMasks) {
    for (const MaskedPicture& picture : MaskedPictures()) {
        SCOPED_TRACE(picture.name);
        for (std::size_t gap : {0, 6}) {
            WriteFileBytes(Path("in.bmp"), picture.File(gap));
            DIBImage image;
            ASSERT_EQ(image.LoadFromFile(Path("in.bmp").c_str()), 1);
            ASSERT_EQ(image.SaveToFile(Path("out.bmp").c_str()), 1);
            EXPECT_EQ(ReadFileBytes(Path("out.bmp")), picture.File()) << "gap " << gap;
        }
    }
}

// An encoder that answers as scripted and records how it was called.
class ScriptedEncoder : public DIBImage {
  public:
    ScriptedEncoder(int result, Bytes output) : result_(result), output_(std::move(output)) {}

    int EncodeToMemory(std::uint8_t** buffer, std::uint32_t* size, std::int32_t option1, std::int32_t option2,
                       std::int32_t option3) override {
        ++calls;
        bufferOnEntry = *buffer;
        sizeOnEntry = *size;
        options = {option1, option2, option3};
        if (!output_.empty()) {
            *buffer = static_cast<std::uint8_t*>(std::malloc(output_.size()));
            std::memcpy(*buffer, output_.data(), output_.size());
            *size = static_cast<std::uint32_t>(output_.size());
        }
        return result_;
    }

    int calls = 0;
    std::uint8_t* bufferOnEntry = reinterpret_cast<std::uint8_t*>(1);
    std::uint32_t sizeOnEntry = 0;
    std::vector<std::int32_t> options;

  private:
    int result_;
    Bytes output_;
};

TEST_F(DIBImageFiles, PlainImageHasNoEncoderAndTouchesNoFile) {
    WriteFileBytes(Path("kept.bin"), Pattern(9));
    DIBImage image;
    image.Create(2, 2, 24);
    EXPECT_EQ(image.SaveEncodedToFile(Path("kept.bin").c_str(), 1, 2, 3), -1);
    EXPECT_EQ(ReadFileBytes(Path("kept.bin")), Pattern(9));
    EXPECT_EQ(image.SaveEncodedToFile(Path("new.bin").c_str(), 1, 2, 3), -1);
    EXPECT_FALSE(FileExists(Path("new.bin")));
}

TEST_F(DIBImageFiles, EncodedSaveWritesExactlyTheEncodersBytes) {
    WriteFileBytes(Path("out.bin"), Pattern(100));
    ScriptedEncoder encoder(0, Pattern(5, 40));
    EXPECT_EQ(encoder.SaveEncodedToFile(Path("out.bin").c_str(), 7, -8, 9), 0);
    EXPECT_EQ(ReadFileBytes(Path("out.bin")), Pattern(5, 40)) << "the file is replaced";
    EXPECT_EQ(encoder.calls, 1);
    EXPECT_EQ(encoder.bufferOnEntry, nullptr);
    EXPECT_EQ(encoder.sizeOnEntry, 100000u);
    EXPECT_EQ(encoder.options, (std::vector<std::int32_t>{7, -8, 9}));
}

TEST_F(DIBImageFiles, EncodedSaveFailures) {
    struct Case {
        const char* name;
        int encoderResult;
        std::string fileName;
        bool failWrite;
        int result;
        bool fileExists;
    };
    const Case cases[] = {
        {"encoder fails after setting a buffer", 7, Path("seven.bin"), false, 7, false},
        {"folder does not exist", 0, Path("no-such-folder/out.bin"), false, -1, false},
        {"write fails", 0, Path("write.bin"), true, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failWrite && !test_controls::Available()) continue;
        ScriptedEncoder encoder(c.encoderResult, Pattern(5));
        if (c.failWrite) test_controls::FailNthCall(PlatformCall::WriteFile, 1);
        EXPECT_EQ(encoder.SaveEncodedToFile(c.fileName.c_str(), 0, 0, 0), c.result);
        test_controls::ClearFaults();
        EXPECT_EQ(FileExists(c.fileName), c.fileExists);
    }
    ScriptedEncoder encoder(0, Pattern(5));
    EXPECT_EQ(encoder.SaveEncodedToFile(nullptr, 0, 0, 0), -1);
}

TEST_F(DIBImageFiles, EncodedSaveWrittenShortIsAFailure) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    ScriptedEncoder encoder(0, Pattern(5));
    test_controls::ShortenNthCall(PlatformCall::WriteFile, 1, 3);
    EXPECT_EQ(encoder.SaveEncodedToFile(Path("short.bin").c_str(), 0, 0, 0), -1);
    EXPECT_EQ(ReadFileBytes(Path("short.bin")), Pattern(3)) << "what was written stays";
}

}  // namespace
}  // namespace zuzuviz::testing
