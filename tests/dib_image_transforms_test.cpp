// DIBImage transforms: Invert, Rotate and FlipVertical, their results, the
// blocks they build and release, and their refusal of blocks they cannot
// walk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dib/dib_layout.h"
#include "image/dib_image.h"
#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {
namespace {

using test_controls::PlatformCall;

// Each letter is a pixel whose three bytes differ, so that a turn that
// mixes up blue, green and red shows.
Rgb Letter(char letter) {
    const auto c = static_cast<std::uint8_t>(letter);
    return Rgb{c, static_cast<std::uint8_t>(c + 100), static_cast<std::uint8_t>(c + 50)};
}

// A 24-bit block showing `rows` from top to bottom (stored bottom-up).
HGLOBAL NewLetterDib(const std::vector<std::string>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = height == 0 ? 0 : static_cast<int>(rows[0].size());
    return NewDib24(width, height, [&](int x, int y) { return Letter(rows[height - 1 - y][x]); });
}

// What a 24-bit block shows, from top to bottom; '?' for a pixel that is no
// letter of Letter().
std::vector<std::string> ShownRows(HGLOBAL dib) {
    std::int32_t width = 0, height = 0;
    {
        LockedBlock locked(dib);
        width = locked.header()->biWidth;
        height = locked.header()->biHeight;
    }
    std::vector<std::string> rows;
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const Rgb pixel = PixelAt(dib, x, y);
            row += pixel == Letter(static_cast<char>(pixel.red)) ? static_cast<char>(pixel.red) : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// Counts the calls that the transforms make through the table.
class CountingImage : public DIBImage {
  public:
    void Free() override {
        ++freeCalls;
        blocksAtFree = test_controls::LiveGlobalBlocks();
        DIBImage::Free();
    }
    int freeCalls = 0;
    std::size_t blocksAtFree = 0;
};

const std::vector<std::string> kPicture = {"PQR", "STU"};

TEST(Rotate, TurnsThePictureAndBuildsANewBlock) {
    struct Case {
        std::int32_t angle;
        std::vector<std::string> shown;
        std::uint32_t sizeImage;
    };
    const Case cases[] = {
        {90, {"SP", "TQ", "UR"}, 24},
        {180, {"UTS", "RQP"}, 0},
        {270, {"RU", "QT", "PS"}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        HGLOBAL original = NewLetterDib(kPicture);
        {
            LockedBlock locked(original);
            locked.header()->biSizeImage = 0;  // a turn of 180 keeps it as it was
            locked.header()->biXPelsPerMeter = 100;
            locked.header()->biYPelsPerMeter = 200;
        }
        const std::size_t live = test_controls::LiveGlobalBlocks();
        CountingImage image;
        ASSERT_TRUE(image.AttachHandle(original));
        image.freeCalls = 0;
        ASSERT_EQ(image.Rotate(c.angle), 1);
        EXPECT_EQ(image.freeCalls, 1) << "the old block goes through Free";

        HGLOBAL turned = image.GetHandle();
        ASSERT_NE(turned, nullptr);
        EXPECT_NE(turned, original);
        EXPECT_EQ(LockCount(turned), 1u);
        EXPECT_EQ(GlobalSize(turned), 64u);
        const BITMAPINFOHEADER* header = image.GetHeader();
        EXPECT_EQ(header->biWidth, static_cast<std::int32_t>(c.shown[0].size()));
        EXPECT_EQ(header->biHeight, static_cast<std::int32_t>(c.shown.size()));
        EXPECT_EQ(header->biSizeImage, c.sizeImage);
        EXPECT_EQ(header->biXPelsPerMeter, 100) << "resolutions are not exchanged";
        EXPECT_EQ(header->biYPelsPerMeter, 200);
        EXPECT_EQ(header->biSize, 40u);
        EXPECT_EQ(header->biBitCount, 24);
        EXPECT_EQ(image.GetRowStride(), c.angle == 180 ? 12u : 8u);
        EXPECT_EQ(ShownRows(turned), c.shown);
        if (test_controls::Available()) {
            EXPECT_EQ(image.blocksAtFree, live + 1) << "the new block exists before the old goes";
            EXPECT_EQ(GlobalFlags(original), GMEM_INVALID_HANDLE) << "the old block is freed";
            EXPECT_EQ(test_controls::LiveGlobalBlocks(), live);
        }
    }
}

TEST(Rotate, QuarterTurnOfOneRowMakesNarrowRows) {
    OwnedBlock block(NewLetterDib({"ABCDE"}));
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(block.release()));
    EXPECT_EQ(image.GetHeader()->biSizeImage, 16u);
    ASSERT_EQ(image.Rotate(90), 1);
    EXPECT_EQ(GlobalSize(image.GetHandle()), 60u);
    EXPECT_EQ(image.GetHeader()->biSizeImage, 20u);
    EXPECT_EQ(image.GetRowStride(), 4u);
    EXPECT_EQ(ShownRows(image.GetHandle()), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

// The new block comes from GlobalAlloc without zero fill: on Windows it may
// hold what a freed block held.  None of that may stay in the row padding.
TEST(Rotate, NewRowsArePaddedWithZeroBytes) {
    for (std::int32_t angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        DIBImage image;
        ASSERT_TRUE(image.AttachHandle(NewLetterDib({"ABCDE", "FGHIJ", "KLMNO"})));
        const SIZE_T turnedBytes = angle == 180 ? 40 + 16 * 3 : 40 + 12 * 5;
        for (int i = 0; i < 8; ++i) {
            HGLOBAL stale = GlobalAlloc(GMEM_MOVEABLE, turnedBytes);
            ASSERT_NE(stale, nullptr);
            std::memset(GlobalLock(stale), 0xAA, turnedBytes);
            GlobalUnlock(stale);
            GlobalFree(stale);
        }
        ASSERT_EQ(image.Rotate(angle), 1);
        const std::uint32_t stride = image.GetRowStride();
        const std::size_t pixelBytes = 3 * static_cast<std::size_t>(image.GetWidth());
        for (std::int32_t row = 0; row < image.GetHeight(); ++row) {
            const std::uint8_t* p = image.GetRow(row);
            EXPECT_EQ(std::vector<std::uint8_t>(p + pixelBytes, p + stride),
                      std::vector<std::uint8_t>(stride - pixelBytes, 0))
                << "row " << row;
        }
    }
}

TEST(Rotate, TurnsThatAddUpToWholeTurnsGiveThePictureBack) {
    // 5 x 3 has rows of 16 bytes one way and 12 the other: padding on both.
    const std::vector<std::string> picture = {"ABCDE", "FGHIJ", "KLMNO"};
    const std::vector<std::vector<std::int32_t>> sequences = {
        {90, 90, 90, 90}, {90, 270}, {270, 90}, {180, 180}, {90, 90, 180}};
    for (const auto& sequence : sequences) {
        DIBImage image;
        ASSERT_TRUE(image.AttachHandle(NewLetterDib(picture)));
        for (std::int32_t angle : sequence) ASSERT_EQ(image.Rotate(angle), 1) << angle;
        EXPECT_EQ(ShownRows(image.GetHandle()), picture) << sequence.size() << " turns";
        EXPECT_EQ(image.GetHeader()->biSizeImage, 48u);
    }
}

// Every pixel lands where the offset formula of each angle puts it, on a
// picture tall enough to be turned in several bands, the last one partial.
TEST(Rotate, EveryPixelLandsWhereItsOffsetSays) {
    constexpr int kWidth = 7, kHeight = 37;
    const std::uint32_t oldStride = RowStride(24, kWidth);
    const std::uint32_t turnedStride = RowStride(24, kHeight);
    std::vector<std::uint8_t> bits(oldStride * kHeight);
    std::uint32_t seed = 12345;
    for (std::uint8_t& byte : bits) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    for (std::int32_t angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        DIBImage image;
        ASSERT_TRUE(image.AttachHandle(NewPackedDib(InfoHeader(kWidth, kHeight, 24), {}, bits)));
        ASSERT_EQ(image.Rotate(angle), 1);
        const std::uint8_t* turned = image.GetBits();
        for (std::size_t i = 0; i < kHeight; ++i) {
            for (std::size_t j = 0; j < kWidth; ++j) {
                std::size_t to = 0;
                if (angle == 90) to = (kWidth - 1 - j) * turnedStride + 3 * i;
                if (angle == 180) to = (kHeight - 1 - i) * oldStride + 3 * (kWidth - 1 - j);
                if (angle == 270) to = j * turnedStride + 3 * (kHeight - 1 - i);
                ASSERT_EQ(std::memcmp(turned + to, &bits[i * oldStride + 3 * j], 3), 0)
                    << "old row " << i << ", pixel " << j;
            }
        }
    }
}

TEST(Rotate, RefusesAnglesOtherThanQuarterTurns) {
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(NewLetterDib(kPicture)));
    HGLOBAL held = image.GetHandle();
    const std::vector<std::uint8_t> before = BlockBytes(held);
    EXPECT_EQ(image.Rotate(0), 1);
    for (std::int32_t angle : {45, -90, 360, 1, 89}) EXPECT_EQ(image.Rotate(angle), 0) << angle;
    EXPECT_EQ(image.GetHandle(), held);
    EXPECT_EQ(BlockBytes(held), before);
}

TEST(Rotate, CopiesTheColourTable) {
    const std::vector<RGBQUAD> colors = {RGBQUAD{1, 2, 3, 4}, RGBQUAD{5, 6, 7, 8}};
    BITMAPINFOHEADER header = InfoHeader(3, 2, 24, 2);
    std::vector<std::uint8_t> bits(24);
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<std::uint8_t>(i + 1);
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(NewPackedDib(header, colors, bits)));
    ASSERT_EQ(image.Rotate(270), 1);
    auto* start = reinterpret_cast<std::uint8_t*>(image.GetHeader());
    EXPECT_EQ(GlobalSize(image.GetHandle()), 48u + 24u);
    EXPECT_EQ(std::memcmp(start + 40, colors.data(), 8), 0);
    EXPECT_EQ(image.GetBits(), start + 48);
    // Old stored row 0 (bytes 1..9) read left to right becomes the
    // right-hand pixel of new stored rows 0, 1, 2.
    for (int row = 0; row < 3; ++row) {
        const std::uint8_t* pixel = image.GetRow(row) + 3;
        EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2]}),
                  (std::vector<int>{3 * row + 1, 3 * row + 2, 3 * row + 3}));
    }
}

TEST(Rotate, KeepsAHeaderLongerThanFortyBytes) {
    BITMAPINFOHEADER header = InfoHeader(3, 2, 24);
    header.biSize = 124;
    OwnedBlock block(NewPackedDib(header, {}, std::vector<std::uint8_t>(24)));
    {
        LockedBlock locked(block.get());
        for (int i = 40; i < 124; ++i) locked.bytes()[i] = static_cast<std::uint8_t>(i);
        std::uint8_t* bits = locked.bytes() + 124;
        const Rgb letters[] = {Letter('S'), Letter('T'), Letter('U'), Letter('P'), Letter('Q'), Letter('R')};
        for (int i = 0; i < 6; ++i) {
            std::uint8_t* p = bits + (i / 3) * 12 + 3 * (i % 3);
            p[0] = letters[i].blue;
            p[1] = letters[i].green;
            p[2] = letters[i].red;
        }
    }
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(block.release()));
    ASSERT_EQ(image.Rotate(90), 1);
    auto* start = reinterpret_cast<std::uint8_t*>(image.GetHeader());
    EXPECT_EQ(GlobalSize(image.GetHandle()), 124u + 24u);
    EXPECT_EQ(image.GetHeader()->biSize, 124u);
    for (int i = 40; i < 124; ++i) ASSERT_EQ(start[i], i) << "header byte " << i;
    EXPECT_EQ(ShownRows(image.GetHandle()), (std::vector<std::string>{"SP", "TQ", "UR"}));
}

TEST(Rotate, PictureWithoutRowsBecomesOneWithoutColumns) {
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(NewPackedDib(InfoHeader(4, 0, 24), {}, {})));
    ASSERT_EQ(image.Rotate(90), 1);
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 4);
    EXPECT_EQ(image.GetHeader()->biSizeImage, 0u);
    EXPECT_EQ(GlobalSize(image.GetHandle()), 40u);
}

TEST(Rotate, FailedAllocationOrLockKeepsTheOldBlock) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    for (PlatformCall call : {PlatformCall::GlobalAlloc, PlatformCall::GlobalLock}) {
        CountingImage image;
        ASSERT_TRUE(image.AttachHandle(NewLetterDib(kPicture)));
        image.freeCalls = 0;
        HGLOBAL held = image.GetHandle();
        BITMAPINFOHEADER* address = image.GetHeader();
        const std::vector<std::uint8_t> before = BlockBytes(held);
        const std::size_t live = test_controls::LiveGlobalBlocks();
        {
            ScopedFault fault(call, 1);
            EXPECT_EQ(image.Rotate(90), 0);
        }
        EXPECT_EQ(image.freeCalls, 0);
        EXPECT_EQ(image.GetHandle(), held);
        EXPECT_EQ(image.GetHeader(), address);
        EXPECT_EQ(LockCount(held), 1u);
        EXPECT_EQ(BlockBytes(held), before);
        EXPECT_EQ(test_controls::LiveGlobalBlocks(), live) << "the new block is not left behind";
    }
}

TEST(Invert, ComplementsPixelBytesAndLeavesPadding) {
    // 1 x 1: three pixel bytes, one byte of padding.
    std::vector<std::uint8_t> bits = {0, 128, 255, 0x5A};
    OwnedBlock block(NewPackedDib(InfoHeader(1, 1, 24), {}, bits));
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(block.get()));
    const std::vector<std::uint8_t> before = BlockBytes(block.get());
    ASSERT_EQ(image.Invert(), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(image.GetBits(), image.GetBits() + 4),
              (std::vector<std::uint8_t>{255, 127, 0, 0x5A}));
    ASSERT_EQ(image.Invert(), 1);
    EXPECT_EQ(BlockBytes(block.get()), before);
    image.Detach();
}

TEST(Invert, EveryRowOfAWiderPicture) {
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(NewLetterDib({"ABC", "DEF", "GHI"})));
    ASSERT_EQ(image.Invert(), 1);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const Rgb letter = Letter(static_cast<char>('A' + 3 * (2 - y) + x));
            EXPECT_EQ(PixelAt(image.GetHandle(), x, y),
                      (Rgb{std::uint8_t(~letter.red), std::uint8_t(~letter.green), std::uint8_t(~letter.blue)}));
        }
    }
}

TEST(Invert, AnswersForEmptyEightBitAndRowlessImages) {
    DIBImage empty;
    EXPECT_EQ(empty.Invert(), 0);

    OwnedBlock eightBit(NewPackedDib(InfoHeader(4, 2, 8), {}, std::vector<std::uint8_t>(8, 7)));
    const std::vector<std::uint8_t> before = BlockBytes(eightBit.get());
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(eightBit.get()));
    EXPECT_EQ(image.Invert(), 0);
    EXPECT_EQ(BlockBytes(eightBit.get()), before);
    image.Detach();

    DIBImage rowless;
    rowless.Create(5, 0, 24);
    EXPECT_EQ(rowless.Invert(), 1);
}

// A side of 0 leaves nothing to walk, however long the other side: these
// answer at once instead of visiting two billion empty rows.
TEST(Transforms, ASideOfZeroLeavesNothingToDoHoweverLongTheOther) {
    DIBImage image;
    image.Create(0, 0x7FFFFFFF, 24);
    ASSERT_EQ(image.IsValid(), 1);
    const std::vector<std::uint8_t> before = BlockBytes(image.GetHandle());
    EXPECT_EQ(image.Invert(), 1);
    EXPECT_EQ(image.FlipVertical(), 1);
    EXPECT_EQ(image.Rotate(180), 1);
    EXPECT_EQ(BlockBytes(image.GetHandle()), before);
}

// Rows of an 8 x `rows` 8-bit block: every byte of stored row r, padding
// included, is r + 1, after a colour table of two entries.
HGLOBAL NewNumberedRows(int rows, int width = 5) {
    const std::uint32_t stride = RowStride(8, width);
    std::vector<std::uint8_t> bits;
    for (int r = 0; r < rows; ++r) bits.insert(bits.end(), stride, static_cast<std::uint8_t>(r + 1));
    return NewPackedDib(InfoHeader(width, rows, 8, 2), {RGBQUAD{1, 1, 1, 0}, RGBQUAD{2, 2, 2, 0}}, bits);
}

std::vector<std::uint8_t> RowNumbers(DIBImage& image) {
    std::vector<std::uint8_t> numbers;
    for (int r = 0; r < image.GetHeight(); ++r) {
        const std::uint8_t* row = image.GetRow(r);
        const std::uint32_t stride = image.GetRowStride();
        for (std::uint32_t i = 1; i < stride; ++i) EXPECT_EQ(row[i], row[0]) << "row " << r;
        numbers.push_back(row[0]);
    }
    return numbers;
}

TEST(FlipVertical, ExchangesWholeRowsPaddingIncluded) {
    struct Case {
        int rows;
        std::vector<std::uint8_t> after;
    };
    const Case cases[] = {{0, {}}, {1, {1}}, {3, {3, 2, 1}}, {4, {4, 3, 2, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        OwnedBlock block(NewNumberedRows(c.rows));
        const std::vector<std::uint8_t> before = BlockBytes(block.get());
        DIBImage image;
        ASSERT_TRUE(image.AttachHandle(block.get()));
        ASSERT_EQ(image.GetRowStride(), 8u);
        ASSERT_EQ(image.FlipVertical(), 1);
        EXPECT_EQ(RowNumbers(image), c.after);
        EXPECT_EQ(image.GetHandle(), block.get());
        EXPECT_EQ(std::memcmp(image.GetHeader(), before.data(), 48), 0) << "header and colour table stay";
        ASSERT_EQ(image.FlipVertical(), 1);
        EXPECT_EQ(BlockBytes(block.get()), before);
        image.Detach();
    }
    DIBImage empty;
    EXPECT_EQ(empty.FlipVertical(), 0);
}

// Headers that promise what their blocks cannot give: every transform
// refuses them and leaves every byte as it was.
TEST(Transforms, RefuseBlocksTheyCannotWalk) {
    struct Case {
        const char* what;
        BITMAPINFOHEADER header;
        std::size_t bitsBytes;
    };
    BITMAPINFOHEADER shortBiSize = InfoHeader(2, 2, 24);
    shortBiSize.biSize = 12;
    BITMAPINFOHEADER hugeColourTable = InfoHeader(2, 2, 24);
    hugeColourTable.biClrUsed = 0x40000000;
    const Case cases[] = {
        {"rows past the block", InfoHeader(4, 4, 24), 24},
        {"a width beyond the block", InfoHeader(0x7FFFFFFF, 2, 24), 64},
        {"a colour table past the block", hugeColourTable, 16},
        {"negative width", InfoHeader(-2, 2, 24), 16},
        {"top-down rows", InfoHeader(2, -2, 24), 16},
        {"a header shorter than 40 bytes", shortBiSize, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnedBlock block(NewPackedDib(c.header, {}, std::vector<std::uint8_t>(c.bitsBytes, 9)));
        const std::vector<std::uint8_t> before = BlockBytes(block.get());
        DIBImage image;
        ASSERT_TRUE(image.AttachHandle(block.get()));
        EXPECT_EQ(image.Invert(), 0);
        EXPECT_EQ(image.FlipVertical(), 0);
        for (std::int32_t angle : {0, 90, 180}) EXPECT_EQ(image.Rotate(angle), 0) << angle;
        EXPECT_EQ(image.GetHandle(), block.get());
        EXPECT_EQ(BlockBytes(block.get()), before);
        image.Detach();
    }
    OwnedBlock tiny(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 12));
    DIBImage image;
    ASSERT_TRUE(image.AttachHandle(tiny.get()));
    EXPECT_EQ(image.Invert(), 0) << "a block too small for a header";
    EXPECT_EQ(image.FlipVertical(), 0);
    EXPECT_EQ(image.Rotate(90), 0);
    image.Detach();
}

// A derived image that claims more rows than its header: the transforms walk
// by its answers, and refuse when those would leave the block.
class TallerThanItsBlock : public DIBImage {
  public:
    std::int32_t GetHeight() override { return DIBImage::GetHeight() + 1; }
};

TEST(Transforms, RefuseAnswersThatWouldLeaveTheBlock) {
    OwnedBlock block(NewLetterDib(kPicture));
    const std::vector<std::uint8_t> before = BlockBytes(block.get());
    TallerThanItsBlock image;
    ASSERT_TRUE(image.AttachHandle(block.get()));
    EXPECT_EQ(image.Invert(), 0);
    EXPECT_EQ(image.FlipVertical(), 0);
    EXPECT_EQ(image.Rotate(90), 0);
    EXPECT_EQ(BlockBytes(block.get()), before);
    image.Detach();
}

}  // namespace
}  // namespace zuzuviz::testing
