// DIBImage resampling, copying and drawing through the device bridge: the
// aspect fit, sizes and orientation, the flags of Draw and its frame, and
// every device context, bitmap, pen and block given back on every road.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/fit_to_box.h"
#include "image/dib_image.h"
#include "tests/support/gdi_fixtures.h"

namespace zuzuviz::testing {
namespace {

using test_controls::PlatformCall;

const Rgb kPaint{200, 30, 60};

// Takes over a new 24-bit block whose pixel x of stored row y is pixel(x, y).
void Hold(DIBImage& image, std::int32_t width, std::int32_t height, const std::function<Rgb(int, int)>& pixel) {
    ASSERT_EQ(image.AttachHandle(NewDib24(width, height, pixel)), 1);
}

void HoldPaint(DIBImage& image, std::int32_t width, std::int32_t height) {
    Hold(image, width, height, [](int, int) { return kPaint; });
}

// Quadrants by picture row (0 = top) of a height-4 picture: red top left,
// green top right, blue bottom left, black bottom right.
Rgb Quadrant(int x, int storedRow) {
    const int top = 3 - storedRow;
    return top < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kBlack);
}

TEST(AspectFit, DividesBothSidesByTheLargerQuotientAndTruncates) {
    struct Case {
        std::int32_t width, height, boxWidth, boxHeight, fittedWidth, fittedHeight;
    };
    for (const Case& c :
         {Case{200, 100, 100, 100, 100, 50}, Case{50, 25, 100, 100, 100, 50}, Case{300, 200, 7, 7, 7, 4},
          Case{9, 9, 7, 7, 6, 6}, Case{1000, 3, 7, 7, 7, 0}, Case{100, 100, 100, 100, 100, 100}}) {
        std::int32_t width = -1, height = -1;
        ASSERT_TRUE(FitWithAspect(c.width, c.height, c.boxWidth, c.boxHeight, &width, &height));
        EXPECT_EQ(width, c.fittedWidth) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.fittedHeight) << c.width << " x " << c.height;
    }
    std::int32_t width = -1, height = -1;
    EXPECT_FALSE(FitWithAspect(0, 0, 7, 7, &width, &height)) << "0 / 0 is no size";
    EXPECT_FALSE(FitWithAspect(0x7FFFFFFF, 1, -1, 0x7FFFFFFF, &width, &height)) << "beyond 32 bits";
    EXPECT_EQ(width, -1) << "untouched";
}

TEST(Resample, GivesTheNewSizeInANewBottomUpBlock) {
    struct Case {
        std::int32_t width, height, boxWidth, boxHeight;
        int keepAspect;
        std::int32_t resultWidth, resultHeight;
    };
    for (const Case& c :
         {Case{200, 100, 100, 100, 1, 100, 50}, Case{200, 100, 100, 100, 0, 100, 100},
          Case{50, 25, 100, 100, 1, 100, 50}, Case{300, 200, 7, 7, 1, 7, 4}, Case{9, 9, 7, 7, 1, 6, 6}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " to " << c.boxWidth << " x "
                                          << c.boxHeight << ", keep " << c.keepAspect);
        DIBImage image;
        HoldPaint(image, c.width, c.height);
        HGLOBAL before = image.GetHandle();
        const LiveResources live;
        ASSERT_EQ(image.Resample(c.boxWidth, c.boxHeight, c.keepAspect), 1);
        EXPECT_EQ(image.GetWidth(), c.resultWidth);
        EXPECT_EQ(image.GetHeight(), c.resultHeight) << "positive: bottom-up";
        EXPECT_EQ(image.GetBitCount(), 24);
        EXPECT_NE(image.GetHandle(), before);
        EXPECT_EQ(LockCount(image.GetHandle()), 1u);
        EXPECT_EQ(PixelAt(image.GetHandle(), c.resultWidth - 1, c.resultHeight - 1), kPaint);
        if (test_controls::Available()) {
            EXPECT_EQ(GlobalFlags(before), GMEM_INVALID_HANDLE) << "the old block is freed";
            EXPECT_EQ(test_controls::LiveGlobalBlocks(), live.blocks);
            EXPECT_EQ(test_controls::LiveDeviceContexts(), live.contexts);
            EXPECT_EQ(test_controls::LiveGdiObjects(), live.objects);
        }
    }
}

TEST(Resample, AndCopyFromKeepThePictureTheRightWayUp) {
    DIBImage source;
    Hold(source, 4, 4, Quadrant);
    DIBImage copy;
    ASSERT_EQ(copy.CopyFrom(&source, 2, 2, 0), 1);
    ASSERT_EQ(source.Resample(2, 2, 0), 1);
    for (DIBImage* image : {&source, &copy}) {
        EXPECT_EQ(PixelAt(image->GetHandle(), 0, 1), kRed) << "top left";
        EXPECT_EQ(PixelAt(image->GetHandle(), 1, 1), kGreen) << "top right";
        EXPECT_EQ(PixelAt(image->GetHandle(), 0, 0), kBlue) << "bottom left";
        EXPECT_EQ(PixelAt(image->GetHandle(), 1, 0), kBlack) << "bottom right";
    }
}

TEST(Resample, AveragesWhereCopyFromDropsPixels) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    DIBImage checkerboard;
    Hold(checkerboard, 4, 4, [](int x, int y) { return (x + y) % 2 == 0 ? kBlack : kWhite; });
    DIBImage dropped;
    ASSERT_EQ(dropped.CopyFrom(&checkerboard, 2, 2, 0), 1);
    ASSERT_EQ(checkerboard.Resample(2, 2, 0), 1);
    const Rgb kept = PixelAt(dropped.GetHandle(), 0, 0);
    EXPECT_TRUE(kept == kBlack || kept == kWhite) << kept;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PixelAt(dropped.GetHandle(), i % 2, i / 2), kept);
        EXPECT_EQ(PixelAt(checkerboard.GetHandle(), i % 2, i / 2), (Rgb{128, 128, 128}));
    }
}

TEST(Resample, RefusesAndLeavesTheImageAsItWas) {
    struct Case {
        const char* name;
        BITMAPINFOHEADER header;
        std::int32_t width, height;
        int keepAspect;
    };
    const BITMAPINFOHEADER picture = InfoHeader(4, 2, 24);
    for (const Case& c :
         {Case{"8 bits", InfoHeader(4, 2, 8), 2, 2, 0}, Case{"top-down", InfoHeader(4, -2, 24), 2, 2, 0},
          Case{"width 0", picture, 0, 2, 0}, Case{"negative height", picture, 2, -1, 0},
          Case{"box without width", picture, 0, 7, 1}, Case{"box of negative height", picture, 7, -1, 1},
          Case{"thin fit", InfoHeader(1000, 3, 24), 7, 7, 1}}) {
        SCOPED_TRACE(c.name);
        const std::size_t bytes = c.header.biSizeImage;
        DIBImage image;
        ASSERT_EQ(image.AttachHandle(NewPackedDib(c.header, {}, std::vector<std::uint8_t>(bytes, 7))), 1);
        const BITMAPINFOHEADER* held = image.GetHeader();
        const std::vector<std::uint8_t> before = BlockBytes(image.GetHandle());
        const LiveResources live;
        EXPECT_EQ(image.Resample(c.width, c.height, c.keepAspect), 0);
        EXPECT_EQ(image.GetHeader(), held);
        EXPECT_EQ(BlockBytes(image.GetHandle()), before);
        EXPECT_EQ(test_controls::LiveDeviceContexts(), live.contexts);
    }
    DIBImage empty;
    EXPECT_EQ(empty.Resample(2, 2, 0), 0);
    EXPECT_EQ(empty.IsValid(), 0);
}

TEST(Resample, EveryFailureLeavesNothingBehind) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    enum class After { Unchanged, Resampled, Black, Empty };
    struct Case {
        PlatformCall call;
        unsigned n;
        int result;
        After after;
    };
    // The calls in order: the screen context, the memory context, the bitmap
    // and its selection; the blit's lock; the capture's context, first block,
    // its lock, reallocation and second lock; the lock of the captured block;
    // selecting the bitmap out.
    for (const Case& c :
         {Case{PlatformCall::GetDC, 1, 0, After::Unchanged},
          Case{PlatformCall::CreateCompatibleDC, 1, 0, After::Unchanged},
          Case{PlatformCall::CreateCompatibleBitmap, 1, 0, After::Unchanged},
          Case{PlatformCall::SelectObject, 1, 0, After::Unchanged}, Case{PlatformCall::GlobalLock, 1, 1, After::Black},
          Case{PlatformCall::CreateCompatibleDC, 2, 0, After::Empty},
          Case{PlatformCall::GlobalAlloc, 1, 0, After::Empty}, Case{PlatformCall::GlobalLock, 2, 0, After::Empty},
          Case{PlatformCall::GlobalReAlloc, 1, 0, After::Empty}, Case{PlatformCall::GlobalLock, 3, 0, After::Empty},
          Case{PlatformCall::GlobalLock, 4, 0, After::Empty},
          Case{PlatformCall::SelectObject, 2, 1, After::Resampled}}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.call) << " #" << c.n);
        DIBImage image;
        HoldPaint(image, 8, 4);
        const BITMAPINFOHEADER* held = image.GetHeader();
        const LiveResources live;
        {
            ScopedFault fault(c.call, c.n);
            EXPECT_EQ(image.Resample(4, 2, 0), c.result);
        }
        EXPECT_EQ(test_controls::LiveDeviceContexts(), live.contexts);
        EXPECT_EQ(test_controls::LiveGdiObjects(), live.objects);
        EXPECT_EQ(test_controls::LiveGlobalBlocks(), live.blocks - (c.after == After::Empty ? 1 : 0));
        switch (c.after) {
            case After::Unchanged:
                EXPECT_EQ(image.GetHeader(), held);
                break;
            case After::Empty:
                EXPECT_EQ(image.IsValid(), 0);
                break;
            case After::Resampled:
            case After::Black:
                ASSERT_EQ(image.GetWidth(), 4);
                EXPECT_EQ(PixelAt(image.GetHandle(), 3, 1), c.after == After::Black ? kBlack : kPaint);
                break;
        }
    }
}

TEST(CopyFrom, WithoutASizeCopiesTheWholeBlockByteForByte) {
    std::vector<RGBQUAD> colors = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    DIBImage source;
    ASSERT_EQ(source.AttachHandle(NewPackedDib(InfoHeader(5, 3, 8, 2), colors, std::vector<std::uint8_t>(24, 9), 5)),
              1);
    HGLOBAL original = source.GetHandle();
    const std::vector<std::uint8_t> bytes = BlockBytes(original);

    DIBImage copy;
    copy.Create(2, 2, 24);
    ASSERT_EQ(copy.CopyFrom(&source, 0, 0, 0), 1);
    EXPECT_EQ(GlobalSize(copy.GetHandle()), GlobalSize(original)) << "bytes past the image too";
    EXPECT_EQ(BlockBytes(copy.GetHandle()), bytes);
    EXPECT_EQ(LockCount(copy.GetHandle()), 1u);
    EXPECT_EQ(source.GetHandle(), original);
    EXPECT_EQ(LockCount(original), 1u);
    EXPECT_EQ(BlockBytes(original), bytes);

    EXPECT_EQ(copy.CopyFrom(&source, 0, 10, 0), 0) << "resampling needs 24 bits";
    EXPECT_EQ(copy.IsValid(), 0);
    EXPECT_EQ(BlockBytes(original), bytes);
}

TEST(CopyFrom, WithASizeResamplesTheSourceAndLeavesItAlone) {
    DIBImage source;
    HoldPaint(source, 200, 100);
    HGLOBAL original = source.GetHandle();
    DIBImage copy;
    ASSERT_EQ(copy.CopyFrom(&source, 100, 100, 1), 1);
    EXPECT_EQ(copy.GetWidth(), 100);
    EXPECT_EQ(copy.GetHeight(), 50);
    EXPECT_EQ(copy.GetBitCount(), 24);
    EXPECT_EQ(PixelAt(copy.GetHandle(), 99, 49), kPaint);
    EXPECT_EQ(source.GetHandle(), original);
    EXPECT_EQ(source.GetWidth(), 200);
    EXPECT_EQ(LockCount(original), 1u);
}

TEST(CopyFrom, FromAnEmptySourceOrItselfLeavesTheImageEmpty) {
    DIBImage empty;
    for (bool itself : {false, true}) {
        SCOPED_TRACE(itself ? "itself" : "empty source");
        DIBImage image;
        HoldPaint(image, 3, 3);
        const std::size_t blocks = test_controls::LiveGlobalBlocks();
        EXPECT_EQ(image.CopyFrom(itself ? &image : &empty, 0, 0, 0), 0);
        EXPECT_EQ(image.IsValid(), 0);
        if (test_controls::Available()) {
            EXPECT_EQ(test_controls::LiveGlobalBlocks(), blocks - 1) << "its block released";
        }
    }
}

TEST(CopyFrom, EveryFailureLeavesTheImageEmptyAndTheSourceAlone) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    struct Case {
        PlatformCall call;
        unsigned n;
        std::int32_t width;  // 0: the byte-for-byte road
        int result;
    };
    for (const Case& c : {Case{PlatformCall::GlobalAlloc, 1, 0, 0}, Case{PlatformCall::GlobalLock, 1, 0, 0},
                          Case{PlatformCall::GetDC, 1, 3, 0}, Case{PlatformCall::CreateCompatibleBitmap, 1, 3, 0},
                          Case{PlatformCall::CreateCompatibleDC, 2, 3, 0}, Case{PlatformCall::SelectObject, 2, 3, 1}}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.call) << " #" << c.n);
        DIBImage source;
        HoldPaint(source, 6, 6);
        const std::vector<std::uint8_t> bytes = BlockBytes(source.GetHandle());
        DIBImage image;
        HoldPaint(image, 2, 2);
        const LiveResources live;
        {
            ScopedFault fault(c.call, c.n);
            EXPECT_EQ(image.CopyFrom(&source, c.width, c.width, 0), c.result);
        }
        EXPECT_EQ(image.IsValid(), c.result);
        EXPECT_EQ(test_controls::LiveGlobalBlocks(), live.blocks - (c.result == 0 ? 1 : 0));
        EXPECT_EQ(test_controls::LiveDeviceContexts(), live.contexts);
        EXPECT_EQ(test_controls::LiveGdiObjects(), live.objects);
        EXPECT_EQ(BlockBytes(source.GetHandle()), bytes);
        EXPECT_EQ(LockCount(source.GetHandle()), 1u);
    }
}

struct Placement {
    const char* name;
    std::int32_t pictureWidth, pictureHeight;
    std::int32_t width, height;  // of the box at (100, 100)
    int center, fit, stretch;
    Box drawn;
};

TEST(Draw, FlagsSizeAndPlaceThePictureInTheBox) {
    for (const Placement& c : {
             Placement{"larger, fit", 200, 100, 100, 100, 0, 1, 0, {100, 100, 100, 50}},
             Placement{"larger, fit, centred", 200, 100, 100, 100, 1, 1, 0, {100, 125, 100, 50}},
             Placement{"larger, fit and stretch", 200, 100, 100, 100, 0, 1, 1, {100, 100, 100, 50}},
             Placement{"larger, centred only", 200, 100, 100, 100, 1, 0, 0, {50, 100, 200, 100}},
             Placement{"smaller, fit", 50, 25, 100, 100, 0, 1, 0, {100, 100, 100, 100}},
             Placement{"smaller, fit, centred", 50, 25, 100, 100, 1, 1, 0, {125, 137, 50, 25}},
             Placement{"smaller, all three", 50, 25, 100, 100, 1, 1, 1, {100, 125, 100, 50}},
             Placement{"smaller, no flags", 50, 25, 100, 100, 0, 0, 0, {100, 100, 100, 100}},
             Placement{"smaller, stretch, centred", 50, 25, 100, 100, 1, 0, 1, {100, 100, 100, 100}},
             Placement{"no box, no flags", 50, 25, 0, 0, 0, 0, 0, {100, 100, 50, 25}},
         }) {
        SCOPED_TRACE(c.name);
        DIBImage image;
        HoldPaint(image, c.pictureWidth, c.pictureHeight);
        MemoryCanvas canvas(400, 300);
        EXPECT_EQ(image.Draw(canvas.dc(), 100, 100, c.width, c.height, 0, 0, c.center, c.fit, 0, 0, 0, 0, c.stretch),
                  1);
        EXPECT_EQ(canvas.PaintedBox(), c.drawn);
    }
}

TEST(Draw, DefaultSizesDrawTheSourceRectangleAtItsOwnSize) {
    DIBImage image;
    HoldPaint(image, 40, 20);
    MemoryCanvas canvas(100, 60);
    EXPECT_EQ(image.Draw(canvas.dc(), 7, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(canvas.PaintedBox(), (Box{7, 9, 40, 20}));

    ZUZUVIZ_REQUIRE_STAND_IN();
    // The source rectangle keeps the picture's size but starts 10 right and
    // 5 up from its lower-left corner: what lies past the picture is not drawn.
    MemoryCanvas shifted(100, 60);
    EXPECT_EQ(image.Draw(shifted.dc(), 7, 9, 0, 0, 0, 0, 0, 0, 10, 5, 0, 0, 0), 1);
    EXPECT_EQ(shifted.PaintedBox(), (Box{7, 14, 30, 15}));
}

TEST(Draw, FramePathRunsInsideTheDrawnRectangleAndThePictureInsideIt) {
    DIBImage image;
    HoldPaint(image, 100, 50);
    MemoryCanvas canvas(130, 90);
    SetStretchBltMode(canvas.dc(), HALFTONE);
    SetBrushOrgEx(canvas.dc(), 5, 5, nullptr);
    HGDIOBJ pen = GetCurrentObject(canvas.dc(), OBJ_PEN);
    const std::size_t objects = test_controls::LiveGdiObjects();

    EXPECT_EQ(image.Draw(canvas.dc(), 10, 20, 100, 50, 2, RGB(0, 0, 255), 0, 0, 0, 0, 0, 0, 0), 1);
    POINT position{};
    GetCurrentPositionEx(canvas.dc(), &position);
    EXPECT_EQ(position.x, 12) << "the last point of the path";
    EXPECT_EQ(position.y, 21);
    EXPECT_EQ(canvas.BoxOf(kPaint), (Box{12, 22, 96, 46}));
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), pen);
    EXPECT_EQ(GetStretchBltMode(canvas.dc()), COLORONCOLOR);
    POINT origin{-1, -1};
    GetBrushOrgEx(canvas.dc(), &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);

    ZUZUVIZ_REQUIRE_STAND_IN();
    EXPECT_EQ(test_controls::LiveGdiObjects(), objects) << "the pen is deleted";
    // The path (11, 22), (108, 22), (108, 68), (12, 68), (12, 21), stroked two
    // pixels wide (one up and left of each point), shows one pixel around
    // the picture.
    EXPECT_EQ(canvas.BoxOf(kBlue), (Box{10, 21, 99, 48}));
    for (auto point : {std::pair{60, 21}, std::pair{108, 45}, std::pair{60, 68}, std::pair{11, 45}}) {
        EXPECT_EQ(canvas.Pixel(point.first, point.second), kBlue) << point.first << ", " << point.second;
    }
    for (auto point : {std::pair{60, 20}, std::pair{109, 45}, std::pair{60, 69}, std::pair{10, 45}}) {
        EXPECT_EQ(canvas.Pixel(point.first, point.second), kWhite) << point.first << ", " << point.second;
    }
}

TEST(Draw, IndexedImagesNameColoursOfThePalette) {
    // Two entries that read as WORD indices 13 and 16: red and blue of the
    // default palette; as RGBQUADs, a dark purple and black.  The table
    // counts 20 entries: Wine takes an index modulo the entry count.
    std::vector<RGBQUAD> table(20, RGBQUAD{0, 0, 0, 0});
    table[0] = RGBQUAD{13, 0, 16, 0};
    DIBImage indexed;
    ASSERT_EQ(indexed.AttachHandle(NewPackedDib(InfoHeader(2, 1, 8, 20), table, {0, 1, 0, 0})), 1);
    MemoryCanvas canvas(2, 1);
    EXPECT_EQ(indexed.Draw(canvas.dc(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(canvas.Pixel(0, 0), kRed);
    EXPECT_EQ(canvas.Pixel(1, 0), kBlue);

    DIBImage trueColour;
    Hold(trueColour, 2, 1, [](int x, int) { return x == 0 ? kPaint : kGreen; });
    EXPECT_EQ(trueColour.Draw(canvas.dc(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(canvas.Pixel(0, 0), kPaint);
    EXPECT_EQ(canvas.Pixel(1, 0), kGreen);
}

TEST(Draw, MaskedImagesTakeTheirChannelsFromTheirMasks) {
    // A 5-6-5 block: the masks lead its colour table and its biClrUsed
    // counts them.
    BITMAPINFOHEADER header = InfoHeader(2, 1, 16, 3);
    header.biCompression = BI_BITFIELDS;
    const std::vector<RGBQUAD> masks{RGBQUAD{0x00, 0xF8, 0, 0}, RGBQUAD{0xE0, 0x07, 0, 0}, RGBQUAD{0x1F, 0x00, 0, 0}};
    DIBImage masked;
    ASSERT_EQ(masked.AttachHandle(NewPackedDib(header, masks, {0x00, 0xF8, 0x1F, 0x00})), 1);
    MemoryCanvas canvas(2, 1);
    EXPECT_EQ(masked.Draw(canvas.dc(), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(canvas.Pixel(0, 0), kRed);
    EXPECT_EQ(canvas.Pixel(1, 0), kBlue);
}

TEST(Draw, WithoutABlockToDrawDoesNothingToTheContext) {
    std::vector<std::uint8_t> notGlobal(64);
    BITMAPINFOHEADER header = InfoHeader(2, 2, 24);
    std::memcpy(notGlobal.data(), &header, sizeof header);
    DIBImage empty;
    DIBImage elsewhere;
    elsewhere.AttachPointer(notGlobal.data());
    for (DIBImage* image : {&empty, &elsewhere}) {
        // Only the stand-in promises to answer null for an address of no block.
        if (image == &elsewhere && !test_controls::Available()) continue;
        MemoryCanvas canvas(4, 4);
        SetStretchBltMode(canvas.dc(), HALFTONE);
        SetBrushOrgEx(canvas.dc(), 3, 3, nullptr);
        EXPECT_EQ(image->Draw(canvas.dc(), 0, 0, 4, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(GetStretchBltMode(canvas.dc()), HALFTONE);
        POINT origin{};
        GetBrushOrgEx(canvas.dc(), &origin);
        EXPECT_EQ(origin.x, 3);
        EXPECT_EQ(canvas.PaintedBox(), Box{});
    }
    elsewhere.Detach();
}

TEST(Draw, AFramePenThatFailsGivesBackEverything) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    struct Case {
        PlatformCall call;
        unsigned n;
        bool framed;
    };
    for (const Case& c : {Case{PlatformCall::CreatePen, 1, false}, Case{PlatformCall::SelectObject, 1, false},
                          Case{PlatformCall::SelectObject, 2, true}}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.call) << " #" << c.n);
        DIBImage image;
        HoldPaint(image, 100, 50);
        MemoryCanvas canvas(130, 90);
        const std::size_t objects = test_controls::LiveGdiObjects();
        {
            ScopedFault fault(c.call, c.n);
            EXPECT_EQ(image.Draw(canvas.dc(), 10, 20, 100, 50, 2, RGB(0, 0, 255), 0, 0, 0, 0, 0, 0, 0), 1);
        }
        EXPECT_EQ(canvas.BoxOf(kPaint), c.framed ? (Box{12, 22, 96, 46}) : (Box{10, 20, 100, 50}));
        EXPECT_EQ(canvas.BoxOf(kBlue) == Box{}, !c.framed);
        EXPECT_EQ(test_controls::LiveGdiObjects(), objects) << "no pen left behind";
        EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), GetStockObject(BLACK_PEN));
    }
}

}  // namespace
}  // namespace zuzuviz::testing
