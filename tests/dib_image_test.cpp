// PixelImage defaults and the core of DIBImage: accessors, ownership and
// lock rules, Create, the pixel view's refusal of blocks it cannot walk, and
// blocks too short for a header.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/dib_image.h"
#include "tests/support/bmp_files.h"
#include "tests/support/counting_image.h"
#include "tests/support/dib_fixtures.h"
#include "tests/support/gdi_fixtures.h"

namespace zuzuviz::testing {
namespace {

using test_controls::PlatformCall;

TEST(DIBImage, EmptyImageAnswersAsAnImageWithoutPixels) {
    DIBImage image;
    EXPECT_EQ(image.IsValid(), 0);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetRowStride(), 0u);
    EXPECT_EQ(image.GetBitCount(), 0);
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetHeader(), nullptr);
    EXPECT_EQ(image.GetHandle(), nullptr);
    EXPECT_EQ(image.GetRow(0), nullptr);
    EXPECT_EQ(image.GetBytesPerPixel(), 3);
    EXPECT_EQ(image.BeginAccess(), 1);
    std::int16_t red = -1, green = -1, blue = -1, fourth = -1;
    image.GetChannelOffsets(&red, &green, &blue, &fourth);
    EXPECT_EQ((std::vector<int>{red, green, blue, fourth}), (std::vector<int>{2, 1, 0, 3}));
}

TEST(DIBImage, RowsLieAtTheStrideFromTheBits) {
    DIBImage image;
    image.Create(3, 2, 24);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetRowStride(), 12u);
    EXPECT_EQ(image.GetRow(0), image.GetBits());
    EXPECT_EQ(image.GetRow(1), image.GetBits() + 12);
    EXPECT_EQ(image.GetRow(2), nullptr);
    EXPECT_EQ(image.GetRow(-1), nullptr);
}

TEST(DIBImage, StrideRuleExamples) {
    struct Case {
        std::uint16_t bits;
        std::int32_t width;
        std::uint32_t stride;
    };
    for (const Case& c : {Case{24, 1, 4}, Case{24, 3, 12}, Case{24, 4, 12}, Case{8, 5, 8}, Case{1, 33, 8},
                          Case{24, 0, 0}, Case{32, 7, 28}}) {
        OwnedBlock block(NewPackedDib(InfoHeader(c.width, 1, c.bits), {}, {}, 64));
        DIBImage image;
        image.AttachHandle(block.get());
        EXPECT_EQ(image.GetRowStride(), c.stride) << c.bits << " bits, width " << c.width;
        image.Detach();
        GlobalUnlock(block.get());
    }
}

TEST(DIBImage, BitsFollowTheHeaderAndTheColourTableAsStored) {
    struct Case {
        std::uint32_t biSize;
        std::uint32_t clrUsed;
        std::uint16_t bitCount;
        std::ptrdiff_t bitsOffset;
    };
    for (const Case& c : {Case{40, 256, 8, 1064}, Case{40, 0, 8, 40}, Case{40, 0, 24, 40}, Case{124, 2, 24, 132}}) {
        BITMAPINFOHEADER header = InfoHeader(4, 2, c.bitCount, c.clrUsed);
        header.biSize = c.biSize;
        std::vector<RGBQUAD> colors(c.clrUsed);
        OwnedBlock block(NewPackedDib(header, colors, std::vector<std::uint8_t>(24)));
        DIBImage image;
        ASSERT_TRUE(image.AttachHandle(block.get()));
        EXPECT_EQ(image.GetBits() - reinterpret_cast<std::uint8_t*>(image.GetHeader()), c.bitsOffset);
        image.Detach();
        GlobalUnlock(block.get());
    }
}

TEST(DIBImage, TopDownBlockReportsItsHeightAndHasNoRows) {
    OwnedBlock block(NewPackedDib(InfoHeader(2, -3, 24), {}, std::vector<std::uint8_t>(24)));
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(block.get()));
    EXPECT_EQ(image.GetHeight(), -3);
    for (int row : {-1, 0, 1, 2, 3}) EXPECT_EQ(image.GetRow(row), nullptr) << row;
    image.Detach();
}

// A PixelImage that keeps the default GetRow over given answers.
class FixedRows : public PixelImage {
  public:
    FixedRows(std::uint8_t* bits, std::uint32_t stride, std::int32_t height)
        : bits_(bits), stride_(stride), height_(height) {}
    std::uint8_t* GetBits() override { return bits_; }
    std::uint32_t GetRowStride() override { return stride_; }
    std::int32_t GetHeight() override { return height_; }

  private:
    std::uint8_t* bits_;
    std::uint32_t stride_;
    std::int32_t height_;
};

TEST(PixelImage, DefaultsAnswerAsAnImageWithoutPixels) {
    PixelImage image;
    EXPECT_EQ(image.BeginAccess(), 1);
    EXPECT_EQ(image.GetBytesPerPixel(), 0);
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetRowStride(), 0u);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetRow(0), nullptr);
    std::int16_t offsets[4] = {7, 7, 7, 7};
    image.GetChannelOffsets(&offsets[0], &offsets[1], &offsets[2], &offsets[3]);
    EXPECT_EQ(offsets[0] + offsets[1] + offsets[2] + offsets[3], 28) << "writes nothing";
}

TEST(PixelImage, DefaultGetRowFallsBackToRowZero) {
    std::uint8_t pixels[64];
    FixedRows image(pixels, 10, 4);
    EXPECT_EQ(image.GetRow(2), pixels + 20);
    EXPECT_EQ(image.GetRow(4), pixels);
    EXPECT_EQ(image.GetRow(-1), pixels);
    FixedRows noStride(pixels, 0, 4);
    for (int row : {0, 2, 5}) EXPECT_EQ(noStride.GetRow(row), pixels);
    FixedRows noBits(nullptr, 10, 4);
    EXPECT_EQ(noBits.GetRow(1), nullptr);
}

TEST(DIBImage, AttachWithNullKeepsTheHeldBlock) {
    DIBImage image;
    image.Create(2, 2, 24);
    BITMAPINFOHEADER* held = image.GetHeader();
    EXPECT_EQ(image.AttachHandle(nullptr), 0);
    EXPECT_EQ(image.AttachPointer(nullptr), 0);
    EXPECT_EQ(image.GetHeader(), held);
}

TEST(DIBImage, AttachHandleFreesTheOldBlockBeforeLockingTheNew) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    const std::size_t live = test_controls::LiveGlobalBlocks();
    OwnedBlock second(NewDib24(1, 1, [](int, int) { return Rgb{1, 2, 3}; }));
    CountingImage image;
    image.Create(2, 2, 24);
    HGLOBAL first = image.GetHandle();
    ASSERT_NE(first, nullptr);
    image.freeCalls = 0;
    ASSERT_EQ(image.AttachHandle(second.get()), 1);
    EXPECT_EQ(image.freeCalls, 1) << "Free is called through the table";
    EXPECT_EQ(GlobalFlags(first), GMEM_INVALID_HANDLE) << "the old block is freed";
    EXPECT_EQ(LockCount(second.get()), 1u);
    EXPECT_EQ(test_controls::LiveGlobalBlocks(), live + 1);
    image.Detach();
}

TEST(DIBImage, AttachThenDetachLeavesTheBlockWithOneMoreLock) {
    OwnedBlock block(NewDib24(2, 2, [](int x, int y) { return Rgb{std::uint8_t(x), std::uint8_t(y), 9}; }));
    const std::vector<std::uint8_t> before = BlockBytes(block.get());
    {
        DIBImage image;
        ASSERT_EQ(image.AttachHandle(block.get()), 1);
        EXPECT_EQ(image.GetHandle(), block.get());
        EXPECT_EQ(image.Detach(), 1);
        EXPECT_EQ(image.Detach(), 0);
        EXPECT_EQ(image.IsValid(), 0);
    }
    EXPECT_EQ(LockCount(block.get()), 1u);
    EXPECT_EQ(BlockBytes(block.get()), before);
}

TEST(DIBImage, DestroyingAnImageFreesItsBlock) {
    HGLOBAL block = NewDib24(1, 1, [](int, int) { return Rgb{0, 0, 0}; });
    {
        DIBImage image;
        image.AttachHandle(block);
    }
    EXPECT_EQ(GlobalFlags(block), GMEM_INVALID_HANDLE);
}

TEST(DIBImage, AttachHandleThatCannotBeLockedLeavesTheHandleWithTheCaller) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    OwnedBlock block(NewDib24(1, 1, [](int, int) { return Rgb{0, 0, 0}; }));
    DIBImage image;
    image.Create(2, 2, 24);
    HGLOBAL old = image.GetHandle();
    ScopedFault fault(PlatformCall::GlobalLock, 1);
    EXPECT_EQ(image.AttachHandle(block.get()), 0);
    EXPECT_EQ(image.IsValid(), 0);
    EXPECT_EQ(GlobalFlags(old), GMEM_INVALID_HANDLE) << "the held block was released first";
    EXPECT_EQ(GlobalFlags(block.get()), 0u) << "the given block is alive and unlocked";
}

TEST(DIBImage, AttachPointerCountsOnTheLockItCameWith) {
    HGLOBAL block = NewDib24(1, 1, [](int, int) { return Rgb{0, 0, 0}; });
    void* address = GlobalLock(block);
    DIBImage image;
    ASSERT_EQ(image.AttachPointer(address), 1);
    EXPECT_EQ(LockCount(block), 1u) << "no lock of its own";
    EXPECT_EQ(image.GetHandle(), block);
    image.Free();
    EXPECT_EQ(GlobalFlags(block), GMEM_INVALID_HANDLE);
}

TEST(DIBImage, ForeignMemoryIsOnlyForgotten) {
    std::vector<std::uint8_t> memory(64);
    BITMAPINFOHEADER header = InfoHeader(2, 2, 24);
    std::memcpy(memory.data(), &header, sizeof header);
    DIBImage image;
    ASSERT_EQ(image.AttachPointer(memory.data()), 1);
    EXPECT_EQ(image.GetHandle(), nullptr);
    EXPECT_EQ(image.GetWidth(), 2);
    image.Free();
    EXPECT_EQ(image.IsValid(), 0);
}

TEST(DIBImage, CreateBuildsAZeroedBlankImage) {
    DIBImage image;
    image.Create(4, 2, 24);
    ASSERT_EQ(image.IsValid(), 1);
    const BITMAPINFOHEADER* header = image.GetHeader();
    EXPECT_EQ(GlobalSize(image.GetHandle()), 64u);
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biWidth, 4);
    EXPECT_EQ(header->biHeight, 2);
    EXPECT_EQ(header->biPlanes, 1);
    EXPECT_EQ(header->biBitCount, 24);
    EXPECT_EQ(header->biCompression, BI_RGB);
    EXPECT_EQ(header->biSizeImage, 24u);
    EXPECT_EQ(header->biXPelsPerMeter, 5906);
    EXPECT_EQ(header->biYPelsPerMeter, 5906);
    EXPECT_EQ(header->biClrUsed, 0u);
    EXPECT_EQ(header->biClrImportant, 0u);
    EXPECT_EQ(image.GetRowStride(), 12u);
    EXPECT_EQ(LockCount(image.GetHandle()), 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(image.GetBits(), image.GetBits() + 24), std::vector<std::uint8_t>(24, 0));
}

TEST(DIBImage, CreateAtOtherSizes) {
    DIBImage eightBit;
    eightBit.Create(5, 3, 8);
    EXPECT_EQ(eightBit.GetRowStride(), 8u);
    EXPECT_EQ(GlobalSize(eightBit.GetHandle()), 64u) << "no room for a colour table";
    EXPECT_EQ(eightBit.GetBits() - reinterpret_cast<std::uint8_t*>(eightBit.GetHeader()), 40);

    DIBImage headerOnly;
    headerOnly.Create(0, 0, 24);
    EXPECT_EQ(headerOnly.IsValid(), 1);
    EXPECT_EQ(GlobalSize(headerOnly.GetHandle()), 40u);
    EXPECT_EQ(headerOnly.GetRow(0), nullptr);
}

TEST(DIBImage, CreateReleasesTheHeldBlockFirst) {
    CountingImage image;
    image.Create(2, 2, 24);
    HGLOBAL first = image.GetHandle();
    image.attachCalls = 0;
    image.Create(3, 3, 24);
    // Windows may hand the freed handle straight to the new block, which
    // shows just as well that the first block went before the allocation.
    if (image.GetHandle() != first) {
        EXPECT_EQ(GlobalFlags(first), GMEM_INVALID_HANDLE);
    }
    EXPECT_EQ(image.attachCalls, 1) << "AttachHandle is called through the table";
    EXPECT_EQ(image.GetWidth(), 3);
}

TEST(DIBImage, CreateRefusesWhatCannotBeLaidOut) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    const std::size_t live = test_controls::LiveGlobalBlocks();
    struct Case {
        std::int32_t width, height;
        std::uint16_t bits;
    };
    for (const Case& c :
         {Case{-1, 2, 24}, Case{2, -1, 24}, Case{0x7FFFFFFF, 1, 24}, Case{100000, 100000, 24}, Case{65536, 65536, 8}}) {
        DIBImage image;
        image.Create(2, 2, 24);
        image.Create(c.width, c.height, c.bits);
        EXPECT_EQ(image.IsValid(), 0) << c.width << " x " << c.height;
        EXPECT_EQ(test_controls::LiveGlobalBlocks(), live);
    }
}

TEST(DIBImage, CreateLeavesNothingBehindWhenAllocationOrLockFails) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    const std::size_t live = test_controls::LiveGlobalBlocks();
    for (PlatformCall call : {PlatformCall::GlobalAlloc, PlatformCall::GlobalLock}) {
        DIBImage image;
        image.Create(2, 2, 24);
        ScopedFault fault(call, 1);
        image.Create(4, 4, 24);
        EXPECT_EQ(image.IsValid(), 0);
        EXPECT_EQ(test_controls::LiveGlobalBlocks(), live);
    }
}

TEST(DIBImage, PixelViewRefusesBlocksItCannotWalkAs24BitRows) {
    struct Case {
        const char* what;
        BITMAPINFOHEADER header;
        std::size_t bitsBytes;
        int answer;
    };
    BITMAPINFOHEADER shortHeader = InfoHeader(4, 4, 24);
    BITMAPINFOHEADER smallBiSize = InfoHeader(1, 1, 24);
    smallBiSize.biSize = 12;
    BITMAPINFOHEADER hugeColourTable = InfoHeader(1, 1, 24);
    hugeColourTable.biClrUsed = 0x40000000;
    const Case cases[] = {
        {"8-bit", InfoHeader(4, 4, 8), 16, 0},
        {"shorter than its header says", shortHeader, 47, 0},
        {"exactly as long as its header says", shortHeader, 48, 1},
        {"1 x 1", InfoHeader(1, 1, 24), 4, 1},
        {"top-down", InfoHeader(4, -4, 24), 48, 1},
        {"no columns", InfoHeader(0, 4, 24), 0, 1},
        {"biSize below 40", smallBiSize, 4, 0},
        {"colour table past the block", hugeColourTable, 4, 0},
    };
    for (const Case& c : cases) {
        OwnedBlock block(NewPackedDib(c.header, {}, std::vector<std::uint8_t>(c.bitsBytes)));
        DIBImage image;
        ASSERT_TRUE(image.AttachHandle(block.get()));
        EXPECT_EQ(image.BeginAccess(), c.answer) << c.what;
        image.Detach();
    }
    OwnedBlock tiny(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 12));
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(tiny.get()));
    EXPECT_EQ(image.BeginAccess(), 0) << "a block too small for a header";
    image.Detach();
}

// A held block too short for a header: whatever reads the header answers
// as for an empty image, and nothing reads past the block's end (the bytes
// it has begin like a 24-bit header, so that a read past them would go on).
TEST(DIBImage, EveryOperationAnswersABlockTooShortForAHeaderAsAnEmptyImage) {
    const BITMAPINFOHEADER header = InfoHeader(2, 2, 24);
    TempFolder folder;
    for (std::size_t size : {1, 12, 39}) {
        SCOPED_TRACE(::testing::Message() << "a block of " << size << " bytes");
        OwnedBlock block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size));
        ASSERT_NE(block.get(), nullptr);
        {
            LockedBlock locked(block.get());
            std::memcpy(locked.bytes(), &header, size);
        }
        const std::vector<std::uint8_t> before = BlockBytes(block.get());
        DIBImage image;
        ASSERT_TRUE(image.AttachHandle(block.get()));

        EXPECT_EQ(image.IsValid(), 1);
        EXPECT_EQ(image.BeginAccess(), 0);
        EXPECT_EQ(image.GetWidth(), 0);
        EXPECT_EQ(image.GetHeight(), 0);
        EXPECT_EQ(image.GetRowStride(), 0u);
        EXPECT_EQ(image.GetBitCount(), 0);
        EXPECT_EQ(image.GetBits(), nullptr);
        EXPECT_EQ(image.GetRow(0), nullptr);
        EXPECT_EQ(image.Invert(), 0);
        EXPECT_EQ(image.FlipVertical(), 0);
        EXPECT_EQ(image.Rotate(90), 0);
        EXPECT_EQ(image.Resample(4, 4, 0), 0);
        MemoryCanvas canvas(4, 4);
        EXPECT_EQ(image.Draw(canvas.dc(), 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(canvas.PaintedBox(), Box{});
        const std::string saved = folder.Path("short.bmp");
        EXPECT_EQ(image.SaveToFile(saved.c_str()), 0);
        EXPECT_FALSE(FileExists(saved));

        DIBImage copy;
        EXPECT_EQ(copy.CopyFrom(&image, 4, 4, 0), 0);
        EXPECT_EQ(copy.IsValid(), 0);
        EXPECT_EQ(copy.CopyFrom(&image, 0, 0, 0), 1) << "a whole copy reads no header";
        EXPECT_EQ(BlockBytes(copy.GetHandle()), before);

        EXPECT_EQ(image.GetHandle(), block.get());
        EXPECT_EQ(BlockBytes(block.get()), before);
        image.Detach();
    }
}

}  // namespace
}  // namespace zuzuviz::testing
