// The GDI subset: contexts, bitmaps and selection, PatBlt, StretchDIBits,
// GetDIBits, pens and lines, and the stand-in's own guarantees (checked
// handles, fault injection, counts, threads).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "dib/dib_layout.h"
#include "tests/support/gdi_fixtures.h"

namespace zuzuviz::testing {
namespace {

using test_controls::PlatformCall;

// A packed picture in plain memory, for the calls that take a header and
// bits apart.
struct Picture {
    std::vector<std::uint8_t> bytes;
    std::size_t bitsOffset = 0;
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }
    BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(bytes.data()); }
    const void* bits() const { return bytes.data() + bitsOffset; }
};

Picture MakePicture(const BITMAPINFOHEADER& header, const std::vector<std::uint8_t>& table,
                    const std::vector<std::uint8_t>& bits) {
    Picture picture;
    picture.bytes.resize(sizeof header);
    std::memcpy(picture.bytes.data(), &header, sizeof header);
    picture.bytes.insert(picture.bytes.end(), table.begin(), table.end());
    picture.bitsOffset = picture.bytes.size();
    picture.bytes.insert(picture.bytes.end(), bits.begin(), bits.end());
    return picture;
}

std::vector<std::uint8_t> Quads(const std::vector<Rgb>& colors) {
    std::vector<std::uint8_t> table;
    for (const Rgb& c : colors) table.insert(table.end(), {c.blue, c.green, c.red, 0});
    return table;
}

// A 24-bit picture whose pixel x of picture row y (0 = top) is pixel(x, y).
Picture Picture24(int width, int height, const std::function<Rgb(int, int)>& pixel) {
    const std::uint32_t stride = RowStride(24, width);
    std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, height - 1 - y);
            std::uint8_t* p = &bits[y * stride + 3 * x];
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
    }
    return MakePicture(InfoHeader(width, height, 24), {}, bits);
}

int Stretch(HDC dc, const Picture& picture, int destX, int destY, int destWidth, int destHeight, int srcX, int srcY,
            int srcWidth, int srcHeight, UINT usage = DIB_RGB_COLORS) {
    return StretchDIBits(dc, destX, destY, destWidth, destHeight, srcX, srcY, srcWidth, srcHeight, picture.bits(),
                         picture.info(), usage, SRCCOPY);
}

TEST(Gdi, MemoryContextSelectsABitmapAndAnswersWhatItReplaced) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HDC other = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 3);
    ASSERT_NE(bitmap, nullptr);

    BITMAP description{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof description, &description), int{sizeof description});
    EXPECT_EQ(description.bmWidth, 5);
    EXPECT_EQ(description.bmHeight, 3);
    EXPECT_EQ(description.bmPlanes, 1);

    HGDIOBJ original = SelectObject(memory, bitmap);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr) << "one context at a time";
    // Win32 documents the refusal, which our stand-in gives; Wine accepts the
    // call and deletes the bitmap once it is deselected.
    if (test_controls::Available()) {
        EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    }
    EXPECT_EQ(SelectObject(memory, original), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST(Gdi, BitmapsHaveTheScreensFormatAndAreCounted) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    const std::size_t contexts = test_controls::LiveDeviceContexts();
    const std::size_t objects = test_controls::LiveGdiObjects();
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 5, 3);
    EXPECT_EQ(test_controls::LiveDeviceContexts(), contexts + 2);
    EXPECT_EQ(test_controls::LiveGdiObjects(), objects + 1);
    BITMAP description{};
    GetObjectA(bitmap, sizeof description, &description);
    EXPECT_EQ(description.bmBitsPixel, 24);
    EXPECT_EQ(description.bmWidthBytes, 16) << "device rows are word-aligned";

    for (auto size : {std::pair{0, 3}, std::pair{3, 0}, std::pair{-1, 3}, std::pair{100000, 100000}}) {
        EXPECT_EQ(CreateCompatibleBitmap(screen, size.first, size.second), nullptr)
            << size.first << " x " << size.second;
    }
    EXPECT_EQ(DeleteDC(screen), FALSE) << "screen contexts are given back with ReleaseDC";
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(test_controls::LiveDeviceContexts(), contexts);
    EXPECT_EQ(test_controls::LiveGdiObjects(), objects);
}

TEST(Gdi, StaleUnknownAndWrongKindHandlesFailCleanly) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    HDC stale = CreateCompatibleDC(nullptr);
    DeleteDC(stale);
    HDC screen = GetDC(nullptr);
    HBITMAP deleted = CreateCompatibleBitmap(screen, 2, 2);
    DeleteObject(deleted);
    ReleaseDC(nullptr, screen);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HDC penAsDc = reinterpret_cast<HDC>(pen);
    HDC unknown = reinterpret_cast<HDC>(static_cast<std::uintptr_t>(0x7654321));
    const Picture picture = Picture24(1, 1, [](int, int) { return kRed; });
    BITMAPINFOHEADER header = InfoHeader(2, 2, 24);
    std::uint8_t bits[16];
    BITMAP description{};

    for (HDC dc : {stale, penAsDc, unknown, static_cast<HDC>(nullptr)}) {
        SCOPED_TRACE(dc);
        EXPECT_EQ(SelectObject(dc, pen), nullptr);
        EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, BLACKNESS));
        EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
        EXPECT_FALSE(DeleteDC(dc));
        EXPECT_EQ(SetStretchBltMode(dc, HALFTONE), 0);
        EXPECT_FALSE(MoveToEx(dc, 1, 1, nullptr));
        EXPECT_FALSE(LineTo(dc, 1, 1));
        EXPECT_EQ(Stretch(dc, picture, 0, 0, 1, 1, 0, 0, 1, 1), 0);
        EXPECT_EQ(SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE), nullptr);
    }
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(DeleteObject(deleted));
    EXPECT_EQ(GetObjectA(deleted, sizeof description, &description), 0);
    EXPECT_EQ(SelectObject(memory, deleted), nullptr);
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(memory))) << "a context is no object";
    EXPECT_EQ(GetDIBits(memory, reinterpret_cast<HBITMAP>(pen), 0, 2, bits, reinterpret_cast<BITMAPINFO*>(&header),
                        DIB_RGB_COLORS),
              0);
    EXPECT_EQ(SelectObject(memory, GetStockObject(DEFAULT_PALETTE)), nullptr)
        << "palettes are selected with SelectPalette";
    DeleteDC(memory);
    DeleteObject(pen);
}

TEST(Gdi, TestControlsFailTheNthCallOnly) {
    ZUZUVIZ_REQUIRE_TEST_CONTROLS();
    HDC screen = GetDC(nullptr);
    struct Case {
        PlatformCall call;
        std::function<bool()> succeeds;  // makes the call and cleans up after it
    };
    const Case cases[] = {
        {PlatformCall::GetDC,
         [] {
             HDC dc = GetDC(nullptr);
             return dc != nullptr && ReleaseDC(nullptr, dc);
         }},
        {PlatformCall::CreateCompatibleDC,
         [] {
             HDC dc = CreateCompatibleDC(nullptr);
             return dc != nullptr && DeleteDC(dc);
         }},
        {PlatformCall::CreateCompatibleBitmap,
         [screen] {
             HBITMAP b = CreateCompatibleBitmap(screen, 1, 1);
             return b != nullptr && DeleteObject(b);
         }},
        {PlatformCall::SelectObject, [screen] { return SelectObject(screen, GetStockObject(BLACK_PEN)) != nullptr; }},
        {PlatformCall::CreatePen,
         [] {
             HPEN pen = CreatePen(PS_SOLID, 1, 0);
             return pen != nullptr && DeleteObject(pen);
         }},
    };
    const std::size_t contexts = test_controls::LiveDeviceContexts();
    const std::size_t objects = test_controls::LiveGdiObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.call));
        ScopedFault fault(c.call, 2);
        EXPECT_TRUE(c.succeeds());
        EXPECT_FALSE(c.succeeds());
        EXPECT_TRUE(c.succeeds());
    }
    EXPECT_EQ(test_controls::LiveDeviceContexts(), contexts);
    EXPECT_EQ(test_controls::LiveGdiObjects(), objects);
    ReleaseDC(nullptr, screen);
}

TEST(Gdi, PatBltPaintsWithTheBrushByARasterOperationWithoutSource) {
    const Rgb start{10, 200, 60};
    struct Case {
        DWORD rop;
        bool paints;
        Rgb expected;
    };
    for (const Case& c :
         {Case{PATCOPY, true, {128, 128, 128}}, Case{PATINVERT, true, {10 ^ 0x80, 200 ^ 0x80, 60 ^ 0x80}},
          Case{DSTINVERT, true, {245, 55, 195}}, Case{BLACKNESS, true, kBlack}, Case{WHITENESS, true, kWhite},
          Case{SRCCOPY, false, start}, Case{PATPAINT, false, start}}) {
        SCOPED_TRACE(c.rop);
        MemoryCanvas canvas(4, 2);
        HBRUSH paint = CreateSolidBrush(RGB(start.red, start.green, start.blue));
        HGDIOBJ original = SelectObject(canvas.dc(), paint);
        PatBlt(canvas.dc(), 0, 0, 4, 2, PATCOPY);
        SelectObject(canvas.dc(), GetStockObject(GRAY_BRUSH));
        EXPECT_EQ(PatBlt(canvas.dc(), 1, 0, 2, 1, c.rop) != FALSE, c.paints);
        EXPECT_EQ(canvas.Pixel(1, 0), c.expected);
        EXPECT_EQ(canvas.Pixel(2, 0), c.expected);
        EXPECT_EQ(canvas.Pixel(0, 0), start);
        EXPECT_EQ(canvas.Pixel(1, 1), start);
        SelectObject(canvas.dc(), original);
        DeleteObject(paint);
    }
}

TEST(Gdi, PatBltClipsAndExtendsNegativeSizesBackwards) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    MemoryCanvas canvas(4, 4);
    EXPECT_TRUE(PatBlt(canvas.dc(), 3, 4, -2, -2, BLACKNESS));
    EXPECT_EQ(canvas.PaintedBox(), (Box{1, 2, 2, 2}));
    EXPECT_TRUE(PatBlt(canvas.dc(), -10, -10, 5, 5, BLACKNESS)) << "wholly outside: nothing to do";
    EXPECT_EQ(canvas.PaintedBox(), (Box{1, 2, 2, 2}));
}

BITMAPINFOHEADER MaskedHeader(int width, int height, WORD bitCount) {
    BITMAPINFOHEADER header = InfoHeader(width, height, bitCount);
    header.biCompression = BI_BITFIELDS;
    return header;
}

// Red, green and blue masks, as they follow the header.
std::vector<std::uint8_t> Masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t mask : {red, green, blue}) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(mask >> (8 * i)));
    }
    return bytes;
}

// A 2 x 2 picture of every packed format: stored row 0 (the bottom) holds
// a and b, row 1 (the top) c and d.
struct FormatCase {
    const char* name;
    BITMAPINFOHEADER header;
    std::vector<std::uint8_t> table;
    std::vector<std::uint8_t> bits;
    Rgb a, b, c, d;
};

std::vector<FormatCase> FormatCases() {
    const Rgb p{200, 10, 20}, q{10, 200, 30}, r{30, 40, 220}, s{90, 90, 90};
    std::vector<Rgb> sixteen(16, kBlack);
    sixteen[3] = p;
    sixteen[7] = q;
    sixteen[9] = r;
    sixteen[15] = s;
    return {
        {"1 bit", InfoHeader(2, 2, 1, 2), Quads({q, p}), {0x80, 0, 0, 0, 0x40, 0, 0, 0}, p, q, q, p},
        {"4 bits", InfoHeader(2, 2, 4, 16), Quads(sixteen), {0x37, 0, 0, 0, 0x9F, 0, 0, 0}, p, q, r, s},
        {"8 bits", InfoHeader(2, 2, 8, 4), Quads({q, s, p, r}), {2, 0, 0, 0, 3, 1, 0, 0}, p, q, r, s},
        // 5-5-5 values widen by repeating their top bits: 31 -> 255, 16 -> 132, 4 -> 33.
        {"16 bits",
         InfoHeader(2, 2, 16),
         {},
         {0x04, 0x7C, 0xE8, 0x03, 0x10, 0x42, 0x1F, 0x11},
         Rgb{255, 0, 33},
         Rgb{0, 255, 66},
         Rgb{132, 132, 132},
         Rgb{33, 66, 255}},
        {"24 bits",
         InfoHeader(2, 2, 24),
         {},
         {20, 10, 200, 30, 200, 10, 0, 0, 220, 40, 30, 90, 90, 90, 0, 0},
         p,
         q,
         r,
         s},
        {"32 bits",
         InfoHeader(2, 2, 32),
         {},
         {20, 10, 200, 9, 30, 200, 10, 9, 220, 40, 30, 9, 90, 90, 90, 9},
         p,
         q,
         r,
         s},
        // 5-6-5 masks: the six green bits of 32 widen to 130.
        {"16 bits, 5-6-5 masks",
         MaskedHeader(2, 2, 16),
         Masks(0xF800, 0x07E0, 0x001F),
         {0x00, 0xF8, 0xE0, 0x07, 0x10, 0x84, 0x1F, 0x00},
         Rgb{255, 0, 0},
         Rgb{0, 255, 0},
         Rgb{132, 130, 132},
         Rgb{0, 0, 255}},
        // Red in the lowest byte: the masks decide, not the byte order.
        {"32 bits, masks",
         MaskedHeader(2, 2, 32),
         Masks(0x000000FF, 0x0000FF00, 0x00FF0000),
         {200, 10, 20, 9, 10, 200, 30, 9, 30, 40, 220, 9, 90, 90, 90, 9},
         p,
         q,
         r,
         s},
    };
}

TEST(Gdi, StretchDIBitsReadsEveryPackedFormatBottomRowLast) {
    for (const FormatCase& c : FormatCases()) {
        SCOPED_TRACE(c.name);
        MemoryCanvas canvas(2, 2);
        const Picture picture = MakePicture(c.header, c.table, c.bits);
        EXPECT_GT(Stretch(canvas.dc(), picture, 0, 0, 2, 2, 0, 0, 2, 2), 0);
        EXPECT_EQ(canvas.Pixel(0, 1), c.a);
        EXPECT_EQ(canvas.Pixel(1, 1), c.b);
        EXPECT_EQ(canvas.Pixel(0, 0), c.c);
        EXPECT_EQ(canvas.Pixel(1, 0), c.d);
    }
}

TEST(Gdi, PalColorsIndexTheContextsPalette) {
    // Two WORD indices where the RGBQUADs would be: 13 and 16.  The table
    // counts 20 entries: Wine takes an index modulo the entry count.
    std::vector<std::uint8_t> table(4 * 20, 0);
    table[0] = 13;
    table[2] = 16;
    const Picture picture = MakePicture(InfoHeader(2, 1, 8, 20), table, {0, 1, 0, 0});
    MemoryCanvas canvas(2, 1);
    SetStretchBltMode(canvas.dc(), COLORONCOLOR);
    ASSERT_GT(Stretch(canvas.dc(), picture, 0, 0, 2, 1, 0, 0, 2, 1, DIB_PAL_COLORS), 0);
    EXPECT_EQ(canvas.Pixel(0, 0), kRed) << "entry 13 of the default palette";
    EXPECT_EQ(canvas.Pixel(1, 0), kBlue) << "entry 16 of the default palette";

    std::vector<PALETTEENTRY> entries;
    for (int i = 0; i < 20; ++i) entries.push_back(PALETTEENTRY{BYTE(i), BYTE(2 * i), BYTE(3 * i), 0});
    HPALETTE palette = NewPalette(entries);
    HPALETTE previous = SelectPalette(canvas.dc(), palette, FALSE);
    RealizePalette(canvas.dc());
    ASSERT_GT(Stretch(canvas.dc(), picture, 0, 0, 2, 1, 0, 0, 2, 1, DIB_PAL_COLORS), 0);
    EXPECT_EQ(canvas.Pixel(0, 0), (Rgb{13, 26, 39}));
    EXPECT_EQ(canvas.Pixel(1, 0), (Rgb{16, 32, 48}));
    ASSERT_GT(Stretch(canvas.dc(), picture, 0, 0, 2, 1, 0, 0, 2, 1, DIB_RGB_COLORS), 0);
    EXPECT_EQ(canvas.Pixel(0, 0), (Rgb{16, 0, 13})) << "the same table read as RGBQUADs";
    SelectPalette(canvas.dc(), previous, FALSE);
    DeleteObject(palette);
}

// Quadrants of a 4 x 4 picture: red top left, green top right, blue bottom
// left, black bottom right.
Rgb Quadrant(int x, int y) { return y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kBlack); }

TEST(Gdi, SourceRectangleStartsAtTheLowerLeftOfABottomUpPicture) {
    const Picture picture = Picture24(4, 4, Quadrant);
    MemoryCanvas canvas(2, 2);
    Stretch(canvas.dc(), picture, 0, 0, 2, 2, 0, 0, 2, 2);
    EXPECT_EQ(canvas.BoxOf(kBlue), (Box{0, 0, 2, 2})) << "(0, 0) is the bottom-left quadrant";
    Stretch(canvas.dc(), picture, 0, 0, 2, 2, 2, 2, 2, 2);
    EXPECT_EQ(canvas.BoxOf(kGreen), (Box{0, 0, 2, 2}));
}

TEST(Gdi, TopDownPictureIsDrawnUprightFromItsUpperLeft) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    Picture picture = Picture24(4, 4, [](int x, int y) { return Quadrant(x, 3 - y); });
    picture.header().biHeight = -4;  // the same rows, now read top row first
    MemoryCanvas canvas(4, 4);
    Stretch(canvas.dc(), picture, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(canvas.BoxOf(kRed), (Box{0, 0, 2, 2}));
    EXPECT_EQ(canvas.BoxOf(kBlack), (Box{2, 2, 2, 2}));
    Stretch(canvas.dc(), picture, 2, 0, 2, 2, 0, 0, 2, 2);
    EXPECT_EQ(canvas.Pixel(3, 1), kRed) << "(0, 0) is the top-left quadrant";
}

TEST(Gdi, SizesOfOppositeSignMirror) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    const Picture row = Picture24(3, 1, [](int x, int) { return std::vector<Rgb>{kRed, kGreen, kBlue}[x]; });
    const Picture column = Picture24(1, 3, [](int, int y) { return std::vector<Rgb>{kRed, kGreen, kBlue}[y]; });
    struct Case {
        const Picture* picture;
        int destX, destY, destWidth, destHeight, srcX, srcY, srcWidth, srcHeight;
        bool mirrored;
    };
    for (const Case& c : {Case{&row, 0, 0, 3, 1, 0, 0, 3, 1, false}, Case{&row, 3, 0, -3, 1, 0, 0, 3, 1, true},
                          Case{&row, 0, 0, 3, 1, 3, 0, -3, 1, true}, Case{&row, 3, 0, -3, 1, 3, 0, -3, 1, false},
                          Case{&column, 0, 0, 1, 3, 0, 0, 1, 3, false}, Case{&column, 0, 3, 1, -3, 0, 0, 1, 3, true}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.destWidth << " x " << c.destHeight << " from " << c.srcWidth << " x " << c.srcHeight);
        MemoryCanvas canvas(3, 3);
        EXPECT_GT(Stretch(canvas.dc(), *c.picture, c.destX, c.destY, c.destWidth, c.destHeight, c.srcX, c.srcY,
                          c.srcWidth, c.srcHeight),
                  0);
        const bool across = c.picture == &row;
        const Rgb first = canvas.Pixel(0, 0);
        const Rgb last = across ? canvas.Pixel(2, 0) : canvas.Pixel(0, 2);
        EXPECT_EQ(first, c.mirrored ? kBlue : kRed);
        EXPECT_EQ(last, c.mirrored ? kRed : kBlue);
        EXPECT_EQ(across ? canvas.Pixel(1, 0) : canvas.Pixel(0, 1), kGreen);
    }
}

TEST(Gdi, StretchDIBitsClipsToTheTargetBitmap) {
    const Picture picture = Picture24(4, 4, [](int, int) { return kRed; });
    MemoryCanvas canvas(4, 4);
    const int rows = Stretch(canvas.dc(), picture, -2, 2, 4, 4, 0, 0, 4, 4);
    EXPECT_GT(rows, 0);
    EXPECT_EQ(canvas.PaintedBox(), (Box{0, 2, 2, 2}));
    if (test_controls::Available()) {
        EXPECT_EQ(rows, 2) << "the rows drawn";
        EXPECT_EQ(Stretch(canvas.dc(), picture, 10, 10, 4, 4, 0, 0, 4, 4), 0) << "wholly outside";
    }
}

TEST(Gdi, HalftoneAveragesTheCoveredAreaAndColorOnColorDropsPixels) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    const Picture checkerboard = Picture24(4, 4, [](int x, int y) { return (x + y) % 2 == 0 ? kBlack : kWhite; });
    MemoryCanvas canvas(2, 2);
    SetStretchBltMode(canvas.dc(), COLORONCOLOR);
    Stretch(canvas.dc(), checkerboard, 0, 0, 2, 2, 0, 0, 4, 4);
    const Rgb kept = canvas.Pixel(0, 0);
    EXPECT_TRUE(kept == kBlack || kept == kWhite) << kept;
    for (int i = 1; i < 4; ++i) EXPECT_EQ(canvas.Pixel(i % 2, i / 2), kept) << "one phase kept";

    SetStretchBltMode(canvas.dc(), HALFTONE);
    Stretch(canvas.dc(), checkerboard, 0, 0, 2, 2, 0, 0, 4, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(canvas.Pixel(i % 2, i / 2), (Rgb{128, 128, 128}));

    // Three pixels into two: each covers one and a half, weighted by area.
    const Picture spike = Picture24(3, 1, [](int x, int) { return x == 1 ? kWhite : kBlack; });
    Stretch(canvas.dc(), spike, 0, 0, 2, 1, 0, 0, 3, 1);
    EXPECT_EQ(canvas.Pixel(0, 0), (Rgb{85, 85, 85}));
    EXPECT_EQ(canvas.Pixel(1, 0), (Rgb{85, 85, 85}));
}

TEST(Gdi, StretchDIBitsRefusesWhatItCannotDraw) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    const Picture good = Picture24(2, 2, [](int, int) { return kRed; });
    struct Case {
        const char* name;
        std::function<void(Picture&)> spoil;
        UINT usage;
    };
    for (const Case& c :
         {Case{"core header size", [](Picture& p) { p.header().biSize = 12; }, DIB_RGB_COLORS},
          Case{"2 bits", [](Picture& p) { p.header().biBitCount = 2; }, DIB_RGB_COLORS},
          Case{"run-length", [](Picture& p) { p.header().biCompression = BI_RLE8; }, DIB_RGB_COLORS},
          Case{"bit fields at 24 bits", [](Picture& p) { p.header().biCompression = BI_BITFIELDS; }, DIB_RGB_COLORS},
          Case{"width 0", [](Picture& p) { p.header().biWidth = 0; }, DIB_RGB_COLORS},
          Case{"height 0", [](Picture& p) { p.header().biHeight = 0; }, DIB_RGB_COLORS},
          Case{"rows beyond 32 bits", [](Picture& p) { p.header().biWidth = 0x7FFFFFFF; }, DIB_RGB_COLORS},
          Case{"usage", [](Picture&) {}, 2}}) {
        SCOPED_TRACE(c.name);
        Picture spoilt = good;
        c.spoil(spoilt);
        MemoryCanvas canvas(2, 2);
        EXPECT_EQ(Stretch(canvas.dc(), spoilt, 0, 0, 2, 2, 0, 0, 2, 2, c.usage), 0);
        EXPECT_EQ(canvas.PaintedBox(), Box{});
    }
    MemoryCanvas canvas(2, 2);
    for (const auto& masks : {Masks(0xF800, 0x07A0, 0x001F), Masks(0xF800, 0, 0x001F)}) {
        const Picture masked = MakePicture(MaskedHeader(2, 2, 16), masks, std::vector<std::uint8_t>(8, 0xFF));
        EXPECT_EQ(Stretch(canvas.dc(), masked, 0, 0, 2, 2, 0, 0, 2, 2), 0) << "a mask with a gap, or none";
    }
    EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 2, 2, 0, 0, 2, 2, nullptr, good.info(), 0, SRCCOPY), 0);
    EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 2, 2, 0, 0, 2, 2, good.bits(), nullptr, 0, SRCCOPY), 0);
    EXPECT_EQ(Stretch(canvas.dc(), good, 0, 0, 0, 2, 0, 0, 2, 2), 0);
    EXPECT_EQ(canvas.PaintedBox(), Box{});
}

TEST(Gdi, GetDIBitsDescribesFirstThenWritesRowsBottomFirst) {
    MemoryCanvas canvas(3, 2);
    PaintThreeByTwo(canvas);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(GetDIBits(dc, canvas.bitmap(), 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS), 0);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biPlanes, 1);

    header = InfoHeader(3, 2, 24);
    header.biSizeImage = 0;
    ASSERT_NE(GetDIBits(dc, canvas.bitmap(), 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS), 0);
    EXPECT_EQ(header.biSizeImage, 24u);
    std::vector<std::uint8_t> bits(24, 0xEE);
    EXPECT_EQ(GetDIBits(dc, canvas.bitmap(), 0, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS),
              2);
    const std::vector<std::uint8_t> expected = {0, 0, 0,   255, 255, 255, 230, 240, 250, 0, 0, 0,
                                                0, 0, 255, 0,   255, 0,   255, 0,   0,   0, 0, 0};
    EXPECT_EQ(bits, expected) << "the bottom row first, rows padded with zeros";
    DeleteDC(dc);
}

TEST(Gdi, GetDIBitsConvertsToTheBitCountAskedThroughThePalette) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    MemoryCanvas canvas(3, 2);
    PaintThreeByTwo(canvas);
    struct Case {
        std::uint16_t bitCount;
        UINT usage;
        bool blackAndWhite;  // through a two-entry palette
        std::vector<std::uint8_t> bottomRow;
        std::vector<std::uint8_t> tableStart;
    };
    // Red, green and blue are entries 13, 14 and 16 of the default palette;
    // light grey is nearest cream (10), and so is white among the first 16.
    for (const Case& c : {Case{32, DIB_RGB_COLORS, false, {0, 0, 0, 0, 255, 255, 255, 0, 230, 240, 250, 0}, {}},
                          Case{16, DIB_RGB_COLORS, false, {0x00, 0x00, 0xFF, 0x7F, 0xDC, 0x7F, 0, 0}, {}},
                          Case{8, DIB_RGB_COLORS, false, {0, 19, 10, 0}, {0, 0, 0, 0, 0, 0, 128, 0}},
                          Case{8, DIB_PAL_COLORS, false, {0, 19, 10, 0}, {0, 0, 1, 0, 2, 0}},
                          Case{4, DIB_RGB_COLORS, false, {0x0A, 0xA0, 0, 0}, {0, 0, 0, 0, 0, 0, 128, 0}},
                          Case{1, DIB_RGB_COLORS, true, {0x60, 0, 0, 0}, {0, 0, 0, 0, 255, 255, 255, 0}}}) {
        SCOPED_TRACE(::testing::Message() << c.bitCount << " bits, usage " << c.usage);
        HDC dc = CreateCompatibleDC(nullptr);
        HPALETTE palette = nullptr;
        if (c.blackAndWhite) {
            palette = NewPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
            SelectPalette(dc, palette, FALSE);
        }
        const std::size_t tableBytes = c.bitCount <= 8 ? 4u << c.bitCount : 0;
        std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + tableBytes);
        BITMAPINFOHEADER header = InfoHeader(3, 2, c.bitCount);
        std::memcpy(info.data(), &header, sizeof header);
        const std::uint32_t stride = RowStride(c.bitCount, 3);
        std::vector<std::uint8_t> bits(2 * stride);
        ASSERT_EQ(
            GetDIBits(dc, canvas.bitmap(), 0, 2, bits.data(), reinterpret_cast<BITMAPINFO*>(info.data()), c.usage), 2);
        EXPECT_EQ(std::vector<std::uint8_t>(bits.begin(), bits.begin() + stride), c.bottomRow);
        EXPECT_EQ(std::vector<std::uint8_t>(info.begin() + 40, info.begin() + 40 + c.tableStart.size()), c.tableStart);
        if (c.bitCount == 8 && c.usage == DIB_RGB_COLORS) {
            EXPECT_EQ(std::vector<std::uint8_t>(bits.begin() + stride, bits.begin() + stride + 3),
                      (std::vector<std::uint8_t>{13, 14, 16}))
                << "the top row";
        }
        DeleteDC(dc);
        if (palette != nullptr) DeleteObject(palette);
    }
}

TEST(Gdi, WidePenDrawsSquaresAlongTheLineAndLeavesTheEndPointOut) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    MemoryCanvas canvas(12, 10);
    HPEN pen = CreatePen(PS_INSIDEFRAME, 3, RGB(255, 0, 0));
    LOGPEN description{};
    EXPECT_EQ(GetObjectA(pen, sizeof description, &description), int{sizeof description});
    EXPECT_EQ(description.lopnStyle, UINT{PS_INSIDEFRAME});
    EXPECT_EQ(description.lopnWidth.x, 3);
    HGDIOBJ original = SelectObject(canvas.dc(), pen);

    POINT previous{-1, -1};
    EXPECT_TRUE(MoveToEx(canvas.dc(), 2, 5, &previous));
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(previous.y, 0);
    EXPECT_TRUE(LineTo(canvas.dc(), 8, 5));
    EXPECT_EQ(canvas.PaintedBox(), (Box{1, 4, 8, 3})) << "points 2 to 7, each one pixel around";
    POINT position{};
    GetCurrentPositionEx(canvas.dc(), &position);
    EXPECT_EQ(position.x, 8);
    EXPECT_EQ(position.y, 5);
    EXPECT_TRUE(LineTo(canvas.dc(), 8, 8));
    EXPECT_EQ(canvas.PaintedBox(), (Box{1, 4, 9, 5}));
    SelectObject(canvas.dc(), original);
    DeleteObject(pen);
}

TEST(Gdi, SlantedThinLineStepsAlongItsLongerAxis) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    MemoryCanvas canvas(6, 4);
    MoveToEx(canvas.dc(), 0, 0, nullptr);
    LineTo(canvas.dc(), 4, 2);  // the default pen: black, one pixel wide
    for (auto point : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 1}, std::pair{3, 2}}) {
        EXPECT_EQ(canvas.Pixel(point.first, point.second), kBlack) << point.first << ", " << point.second;
    }
    EXPECT_EQ(canvas.Pixel(4, 2), kWhite) << "the end point";
    EXPECT_EQ(canvas.Pixel(1, 0), kWhite);
    EXPECT_EQ(canvas.PaintedBox(), (Box{0, 0, 4, 3}));
    EXPECT_FALSE(LineTo(canvas.dc(), 1 << 28, 0)) << "beyond device coordinates";
}

TEST(Gdi, ThreadsShareTheObjectTable) {
    ZUZUVIZ_REQUIRE_STAND_IN();
    const std::size_t contexts = test_controls::LiveDeviceContexts();
    const std::size_t objects = test_controls::LiveGdiObjects();
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 50; ++i) {
                HDC dc = CreateCompatibleDC(nullptr);
                HDC screen = GetDC(nullptr);
                HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
                HBRUSH brush = CreateSolidBrush(RGB(t, i, 7));
                HGDIOBJ original = SelectObject(dc, bitmap);
                HGDIOBJ originalBrush = SelectObject(dc, brush);
                PatBlt(dc, 0, 0, 4, 4, PATCOPY);
                if (GetPixel(dc, 3, 3) != RGB(t, i, 7)) ++failures[t];
                SelectObject(dc, originalBrush);
                SelectObject(dc, original);
                DeleteObject(brush);
                DeleteObject(bitmap);
                DeleteDC(dc);
                ReleaseDC(nullptr, screen);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
    EXPECT_EQ(test_controls::LiveDeviceContexts(), contexts);
    EXPECT_EQ(test_controls::LiveGdiObjects(), objects);
}

}  // namespace
}  // namespace zuzuviz::testing
