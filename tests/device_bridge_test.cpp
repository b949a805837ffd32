// Capturing device bitmaps as packed DIBs, and drawing packed DIBs into
// device contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "dib/capture_layout.h"
#include "dib/device_bridge.h"
#include "tests/support/gdi_fixtures.h"

namespace zuzuviz::testing {
namespace {

using test_controls::PlatformCall;

const Rgb kPaint{200, 30, 60};

TEST(CaptureBitmapAsDIB, TwentyFourBitsHoldTheHeaderAndTheRowsBottomFirst) {
    MemoryCanvas canvas(3, 2);
    PaintThreeByTwo(canvas);
    OwnedBlock dib(CaptureBitmapAsDIB(canvas.bitmap(), BI_RGB, 24, nullptr, DIB_RGB_COLORS));
    ASSERT_NE(dib.get(), nullptr);
    EXPECT_EQ(LockCount(dib.get()), 0u) << "handed back unlocked";
    {
        LockedBlock locked(dib.get());
        const BITMAPINFOHEADER& header = *locked.header();
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, 3);
        EXPECT_EQ(header.biHeight, 2);
        EXPECT_EQ(header.biBitCount, 24);
        EXPECT_EQ(header.biCompression, BI_RGB);
        EXPECT_EQ(header.biClrUsed, 0u);
    }
    if (test_controls::Available()) {
        EXPECT_EQ(GlobalSize(dib.get()), 64u) << "40 + 12 x 2";
    }
    EXPECT_EQ(PixelAt(dib.get(), 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(dib.get(), 2, 0), (Rgb{250, 240, 230}));
    EXPECT_EQ(PixelAt(dib.get(), 0, 1), kRed);
    EXPECT_EQ(PixelAt(dib.get(), 1, 1), kGreen);
}

TEST(CaptureBitmapAsDIB, EightBitsGetAFullColourTableBeforeTheBits) {
    MemoryCanvas canvas(3, 2);
    PaintThreeByTwo(canvas);
    OwnedBlock dib(CaptureBitmapAsDIB(canvas.bitmap(), BI_RGB, 8, nullptr, DIB_RGB_COLORS));
    ASSERT_NE(dib.get(), nullptr);
    LockedBlock locked(dib.get());
    EXPECT_EQ(locked.header()->biClrUsed, 256u);
    EXPECT_GE(GlobalSize(dib.get()), 1064u + 2 * 4);
    ZUZUVIZ_REQUIRE_STAND_IN();
    EXPECT_EQ(GlobalSize(dib.get()), 1064u + 2 * 4);
    // Read through the default palette: its colours make the table, the
    // nearest of them each pixel (red is entry 13, white 19, grey nearest
    // cream, 10).
    const std::uint8_t* bytes = locked.bytes();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes + 40 + 13 * 4, bytes + 40 + 14 * 4),
              (std::vector<std::uint8_t>{0, 0, 255, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes + 1064, bytes + 1072),
              (std::vector<std::uint8_t>{0, 19, 10, 0, 13, 14, 16, 0}));
}

TEST(CaptureBitmapAsDIB, BitCountZeroAsksForTheBitmapsOwnFormat) {
    MemoryCanvas canvas(3, 2);
    BITMAP description{};
    GetObjectA(canvas.bitmap(), sizeof description, &description);
    OwnedBlock dib(CaptureBitmapAsDIB(canvas.bitmap(), BI_RGB, 0, nullptr, DIB_RGB_COLORS));
    ASSERT_NE(dib.get(), nullptr);
    LockedBlock locked(dib.get());
    EXPECT_EQ(locked.header()->biBitCount, description.bmPlanes * description.bmBitsPixel);
    EXPECT_EQ(locked.header()->biClrUsed, 0u) << "no colour table above 8 bits";
    if (test_controls::Available()) {
        EXPECT_EQ(GlobalSize(dib.get()), 40u + 24);
    }
}

TEST(CaptureBitmapAsDIB, ReadsTheColoursThroughTheGivenPalette) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    MemoryCanvas canvas(3, 2);
    PaintThreeByTwo(canvas);
    HPALETTE blackAndWhite = NewPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    OwnedBlock dib(CaptureBitmapAsDIB(canvas.bitmap(), BI_RGB, 1, blackAndWhite, DIB_RGB_COLORS));
    ASSERT_NE(dib.get(), nullptr);
    {
        LockedBlock locked(dib.get());
        const std::uint8_t* bytes = locked.bytes();
        EXPECT_EQ(locked.header()->biClrUsed, 2u);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes + 40, bytes + 48),
                  (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
        EXPECT_EQ(bytes[48], 0x60) << "black, white, grey nearest white";
    }
    EXPECT_TRUE(DeleteObject(blackAndWhite)) << "no longer selected anywhere";
}

TEST(CaptureBitmapAsDIB, NullBitmapCreatesNothing) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    const LiveResources before;
    ScopedFault fault(PlatformCall::CreateCompatibleDC, 1);
    EXPECT_EQ(CaptureBitmapAsDIB(nullptr, BI_RGB, 24, nullptr, DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr) << "the armed fault was not used up";
    EXPECT_EQ(LiveResources(), before);
}

TEST(CaptureBitmapAsDIB, RefusesFormatsItsBlockCannotHold) {
    MemoryCanvas canvas(3, 2);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    struct Case {
        const char* name;
        HBITMAP bitmap;
        DWORD compression;
        WORD bitCount;
    };
    const LiveResources before;
    for (const Case& c :
         {Case{"colour masks", canvas.bitmap(), BI_BITFIELDS, 16}, Case{"2 bits", canvas.bitmap(), BI_RGB, 2},
          Case{"a pen", reinterpret_cast<HBITMAP>(pen), BI_RGB, 24}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CaptureBitmapAsDIB(c.bitmap, c.compression, c.bitCount, nullptr, DIB_RGB_COLORS), nullptr);
        EXPECT_EQ(LiveResources(), before);
    }
    DeleteObject(pen);
}

TEST(CaptureBitmapAsDIB, EveryFailureLeavesNothingAllocated) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    MemoryCanvas canvas(3, 2);
    struct Case {
        PlatformCall call;
        unsigned n;
    };
    for (const Case& c :
         {Case{PlatformCall::CreateCompatibleDC, 1}, Case{PlatformCall::GlobalAlloc, 1},
          Case{PlatformCall::GlobalLock, 1}, Case{PlatformCall::GlobalReAlloc, 1}, Case{PlatformCall::GlobalLock, 2}}) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.call) << " #" << c.n);
        const LiveResources before;
        ScopedFault fault(c.call, c.n);
        EXPECT_EQ(CaptureBitmapAsDIB(canvas.bitmap(), BI_RGB, 8, nullptr, DIB_RGB_COLORS), nullptr);
        EXPECT_EQ(LiveResources(), before);
    }
}

TEST(CaptureLayout, ImageBytesAsReportedOrWorkedOutFromTheBitmap) {
    BITMAP bitmap{};
    bitmap.bmWidth = 3;
    bitmap.bmHeight = 2;
    struct Case {
        const char* name;
        std::uint32_t reported;
        DWORD compression;
        std::uint32_t expected;
    };
    for (const Case& c :
         {Case{"reported", 24, BI_RGB, 24}, Case{"not reported", 0, BI_RGB, 24},
          Case{"compressed, not reported", 0, BI_RLE8, 36}, Case{"compressed, reported", 20, BI_RLE8, 20},
          Case{"reported short of the rows", 10, BI_RGB, 24}}) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER header = InfoHeader(3, 2, 24);
        header.biSizeImage = c.reported;
        header.biCompression = c.compression;
        std::uint32_t bytes = 0;
        ASSERT_TRUE(CaptureImageBytes(header, 24, bitmap, c.compression, &bytes));
        EXPECT_EQ(bytes, c.expected);
    }
    bitmap.bmWidth = 0x7FFFFFFF;
    BITMAPINFOHEADER unreported = InfoHeader(1, 1, 24);
    unreported.biSizeImage = 0;
    std::uint32_t bytes = 0;
    EXPECT_FALSE(CaptureImageBytes(unreported, 24, bitmap, BI_RGB, &bytes)) << "beyond 32 bits";

    BITMAPINFOHEADER header = InfoHeader(3, 2, 8);
    EXPECT_EQ(CaptureColourCount(header), 256u);
    header.biClrUsed = 7;
    EXPECT_EQ(CaptureColourCount(header), 7u);
    EXPECT_EQ(CaptureColourCount(InfoHeader(3, 2, 16)), 0u);
}

TEST(BlitDIB, WithoutABlockPaintsTheRectangleWithPatBlt) {
    MemoryCanvas canvas(10, 10);
    HPALETTE palette = NewPalette({{1, 2, 3, 0}});
    HGDIOBJ selected = GetCurrentObject(canvas.dc(), OBJ_PAL);
    EXPECT_NE(BlitDIB(canvas.dc(), 2, 3, 4, 5, nullptr, palette, 0, 0, 0, 0, BLACKNESS, 0), 0);
    EXPECT_EQ(canvas.PaintedBox(), (Box{2, 3, 4, 5}));
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PAL), selected) << "the palette is not selected";
    DeleteObject(palette);
}

TEST(BlitDIB, WholePictureAndMultiplesOfItsOwnSize) {
    OwnedBlock dib(NewDib24(30, 20, [](int, int) { return kPaint; }));
    struct Case {
        int destWidth, destHeight, srcWidth, srcHeight;
        int answer;
        Box painted;
        bool standInOnly;
    };
    for (const Case& c :
         {Case{30, 20, -1, -1, 1, {5, 5, 30, 20}, false}, Case{-1, -1, -1, -1, 1, {5, 5, 30, 20}, false},
          Case{-2, -2, -1, -1, 1, {5, 5, 60, 40}, false}, Case{-3, -1, -1, -1, 1, {5, 5, 90, 20}, false},
          // Passed on unchanged: a mirrored rectangle 2 wide left of x.
          Case{-2, 40, -1, -1, 1, {3, 5, 2, 40}, true},
          // Passed on unchanged: one column left of the picture.
          Case{30, 20, -1, 10, 0, {}, true}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.destWidth << " x " << c.destHeight << " from " << c.srcWidth << " x " << c.srcHeight);
        if (c.standInOnly && !test_controls::Available()) continue;
        MemoryCanvas canvas(100, 60);
        SetStretchBltMode(canvas.dc(), COLORONCOLOR);
        EXPECT_EQ(BlitDIB(canvas.dc(), 5, 5, c.destWidth, c.destHeight, dib.get(), nullptr, 0, 0, c.srcWidth,
                          c.srcHeight, SRCCOPY, DIB_RGB_COLORS),
                  c.answer);
        EXPECT_EQ(canvas.PaintedBox(), c.painted);
    }
    EXPECT_EQ(LockCount(dib.get()), 0u) << "unlocked again";
}

TEST(BlitDIB, BitsLieAfterTheColourTableAsStored) {
    // 24 bits with two colour-table entries: the bits start 48 bytes in.
    OwnedBlock withTable(NewPackedDib(InfoHeader(1, 1, 24, 2), {{1, 2, 3, 0}, {4, 5, 6, 0}}, {10, 20, 30, 0}));
    OwnedBlock withoutTable(NewPackedDib(InfoHeader(1, 1, 24), {}, {10, 20, 30, 0}));
    std::vector<RGBQUAD> colors(256, RGBQUAD{0, 0, 0, 0});
    colors[0] = RGBQUAD{0, 0, 255, 0};
    colors[1] = RGBQUAD{0, 255, 0, 0};
    OwnedBlock eightBits(NewPackedDib(InfoHeader(2, 1, 8, 256), colors, {1, 0, 0, 0}));
    struct Case {
        HGLOBAL dib;
        int width;
        std::vector<Rgb> expected;
    };
    for (const Case& c : {Case{withTable.get(), 1, {{30, 20, 10}}}, Case{withoutTable.get(), 1, {{30, 20, 10}}},
                          Case{eightBits.get(), 2, {kGreen, kRed}}}) {
        MemoryCanvas canvas(2, 1);
        ASSERT_EQ(BlitDIB(canvas.dc(), 0, 0, c.width, 1, c.dib, nullptr, 0, 0, -1, -1, SRCCOPY, DIB_RGB_COLORS), 1);
        for (int x = 0; x < c.width; ++x) EXPECT_EQ(canvas.Pixel(x, 0), c.expected[x]) << x;
    }
}

TEST(BlitDIB, AnswersOneWhenARowIsDrawnAndZeroOtherwise) {
    OwnedBlock dib(NewDib24(4, 4, [](int, int) { return kPaint; }));
    MemoryCanvas canvas(10, 10);
    EXPECT_EQ(BlitDIB(canvas.dc(), 8, 8, 4, 4, dib.get(), nullptr, 0, 0, -1, -1, SRCCOPY, 0), 1) << "partly inside";
    // Our stand-in answers the scan lines drawn; Win32 answers the source's
    // height even when the destination is clipped away or has no width.
    if (test_controls::Available()) {
        EXPECT_EQ(BlitDIB(canvas.dc(), 50, 50, 4, 4, dib.get(), nullptr, 0, 0, -1, -1, SRCCOPY, 0), 0)
            << "wholly outside";
        EXPECT_EQ(BlitDIB(canvas.dc(), 0, 0, 0, 4, dib.get(), nullptr, 0, 0, -1, -1, SRCCOPY, 0), 0) << "no width";
    }
}

TEST(BlitDIB, DrawsThroughTheGivenPaletteAndPutsTheEarlierOneBack) {
    std::vector<PALETTEENTRY> entries(2, PALETTEENTRY{0, 0, 0, 0});
    entries[1] = PALETTEENTRY{12, 34, 56, 0};
    HPALETTE earlier = NewPalette({{9, 9, 9, 0}});
    HPALETTE given = NewPalette(entries);
    // Index 1 of whatever palette is selected, through DIB_PAL_COLORS (in a
    // table of two entries: Wine takes an index modulo the entry count).
    OwnedBlock dib(NewPackedDib(InfoHeader(1, 1, 8, 2), {{1, 0, 0, 0}, {0, 0, 0, 0}}, {0, 0, 0, 0}));
    MemoryCanvas canvas(1, 1);
    SelectPalette(canvas.dc(), earlier, FALSE);

    EXPECT_EQ(BlitDIB(canvas.dc(), 0, 0, 1, 1, dib.get(), given, 0, 0, -1, -1, SRCCOPY, DIB_PAL_COLORS), 1);
    EXPECT_EQ(canvas.Pixel(0, 0), (Rgb{12, 34, 56}));
    EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PAL), earlier);

    if (test_controls::Available()) {
        ScopedFault fault(PlatformCall::GlobalLock, 1);
        EXPECT_EQ(BlitDIB(canvas.dc(), 0, 0, 1, 1, dib.get(), given, 0, 0, -1, -1, SRCCOPY, DIB_PAL_COLORS), 0)
            << "the block cannot be locked";
        EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PAL), earlier);
    }
    SelectPalette(canvas.dc(), static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(given);
    DeleteObject(earlier);
}

TEST(BlitDIB, RefusesABlockThatDoesNotHoldWhatItsHeaderPromises) {
    struct Case {
        const char* name;
        BITMAPINFOHEADER header;
        std::size_t bytesAfterHeader;
        WORD usage;
        int answer;
    };
    BITMAPINFOHEADER coreSized = InfoHeader(2, 1, 24);
    coreSized.biSize = 12;
    BITMAPINFOHEADER runLength = InfoHeader(2, 1, 8);
    runLength.biCompression = BI_RLE8;
    // An 8-bit header without colours still has the platform read a table
    // of 256 entries after it: 1024 bytes, or 512 for DIB_PAL_COLORS.
    for (const Case& c : {Case{"rows past the end", InfoHeader(10, 10, 24), 24, DIB_RGB_COLORS, 0},
                          Case{"colours past the end", InfoHeader(2, 1, 8), 516, DIB_RGB_COLORS, 0},
                          Case{"palette indices inside", InfoHeader(2, 1, 8), 516, DIB_PAL_COLORS, 1},
                          Case{"header of 12 bytes", coreSized, 64, DIB_RGB_COLORS, 0},
                          Case{"run-length", runLength, 64, DIB_RGB_COLORS, 0}}) {
        SCOPED_TRACE(c.name);
        OwnedBlock dib(NewPackedDib(c.header, {}, std::vector<std::uint8_t>(c.bytesAfterHeader, 1)));
        MemoryCanvas canvas(4, 4);
        EXPECT_EQ(BlitDIB(canvas.dc(), 0, 0, 2, 1, dib.get(), nullptr, 0, 0, -1, -1, SRCCOPY, c.usage), c.answer);
        if (c.answer == 0) {
            EXPECT_EQ(canvas.PaintedBox(), Box{});
        }
        EXPECT_EQ(LockCount(dib.get()), 0u);
    }
}

}  // namespace
}  // namespace zuzuviz::testing
