// The sheets drawn with Cairo: what the caller hands in is checked, the
// pictures are scaled faithfully, and the panels show what they are given
// where the layout puts them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "cli/sheets/display_text.h"
#include "cli/sheets/sheet_drawing.h"
#include "cli/sheets/sheet_picture.h"
#include "cli/sheets/sheet_plots.h"
#include "cli/sheets/sheet_text.h"
#include "tests/sheets/sheet_fixtures.h"

namespace zuzuviz::testing {
namespace {

using namespace zuzuviz::cli;

constexpr Rgb kBeforeColour{180, 60, 40};
constexpr Rgb kAfterColour{250, 20, 10};

PlotBox Plot(SheetBox box) { return {double(box.x), double(box.y), double(box.width), double(box.height)}; }

int BinColumn(PlotBox area, int value) {
    return static_cast<int>(std::floor(area.x + (value + 0.5) * area.width / 256.0));
}

// The sheet pixel where the curves plot puts output over input.
Rgb CurvePixel(const SheetPixels& sheet, const SheetLayout& layout, int input, int output) {
    const PlotBox curves = CurvesArea(Plot(layout.curves));
    return SheetAt(sheet, static_cast<int>(curves.x + input * curves.width / 255.0),
                   static_cast<int>(curves.y + curves.height - output * curves.height / 255.0));
}

bool Reddish(Rgb pixel) { return pixel.red > pixel.green + 40 && pixel.red > pixel.blue + 40; }
bool Greenish(Rgb pixel) { return pixel.green > pixel.red + 30 && pixel.green > pixel.blue + 30; }
bool Bluish(Rgb pixel) { return pixel.blue > pixel.red + 30 && pixel.blue > pixel.green + 10; }
bool Dark(Rgb pixel) { return pixel.red + pixel.green + pixel.blue < 3 * 140; }
bool White(Rgb pixel) { return pixel.red >= 250 && pixel.green >= 250 && pixel.blue >= 250; }

// Red counted at 176..184, green at 56..64, blue at 36..44.
Histogram Bands() {
    Histogram histogram{};
    for (int offset = -4; offset <= 4; ++offset) {
        histogram[kRed][180 + offset] = 1000;
        histogram[kGreen][60 + offset] = 1000;
        histogram[kBlue][40 + offset] = 1000;
    }
    return histogram;
}

struct Known {
    RgbPicture before = PaintPicture(40, 30, [](int, int) { return kBeforeColour; });
    RgbPicture after = PaintPicture(40, 30, [](int, int) { return kAfterColour; });
    SheetContent content;

    Known() {
        content.title = "scan.png";
        content.subtitle = "Auto levels, 0.5 % clipped at each end, one curve for all channels";
        content.before = {before.View(), Bands()};
        content.after = SheetSide{after.View(), Bands()};
        content.points = StretchPoints::ForAll({30, 220});
        content.curves = StraightStretch(40, 200);
    }
};

SheetPixels Draw(const SheetContent& content) {
    SheetPixels sheet;
    const auto problem = DrawSheet(content, sheet);
    EXPECT_FALSE(problem) << problem->message;
    return sheet;
}

TEST(SheetPicture, BadViewsAreRefusedBeforeAnythingIsRead) {
    const std::uint8_t pixels[12] = {};
    struct Case {
        const char* what;
        PictureView view;
    };
    const Case cases[] = {
        {"null rows", {nullptr, 2, 2, 6}},
        {"no columns", {pixels, 0, 2, 6}},
        {"negative height", {pixels, 2, -1, 6}},
        {"one past the widest", {pixels, kMaxPictureSide + 1, 1, 3 * (kMaxPictureSide + 1)}},
        {"one past the tallest", {pixels, 1, kMaxPictureSide + 1, 3}},
        {"stride shorter than a row", {pixels, 2, 2, 5}},
        {"negative stride shorter than a row", {pixels, 2, 2, -5}},
        {"absurd stride", {pixels, 2, 2, kMaxPictureStride + 1}},
        {"most negative stride", {pixels, 2, 2, INT64_MIN}},
    };
    for (const Case& bad : cases) {
        for (const bool inAfter : {false, true}) {
            Known known;
            (inAfter ? known.content.after->picture : known.content.before.picture) = bad.view;
            SheetPixels sheet;
            sheet.width = 5;
            const auto problem = DrawSheet(known.content, sheet);
            ASSERT_TRUE(problem) << bad.what;
            EXPECT_EQ(problem->fault, SheetFault::BadPicture) << bad.what;
            EXPECT_NE(problem->message.find(inAfter ? "the after picture" : "the before picture"), std::string::npos)
                << problem->message;
            EXPECT_EQ(sheet.width, 0u);
            EXPECT_TRUE(sheet.rgb.empty());
        }
    }
    EXPECT_FALSE(CheckPictureView({pixels, 2, 2, 6}, "x"));
    EXPECT_FALSE(CheckPictureView({pixels + 6, 2, 2, -6}, "x"));
}

TEST(SheetPicture, FittingKeepsProportionsAndShowsStrips) {
    struct Case {
        std::int64_t width, height;
        CellSize expected;
    };
    const Case cases[] = {
        {480, 320, {348, 232}}, {320, 480, {172, 258}}, {1, 1, {258, 258}},
        {3, 2000, {8, 258}},    {2000, 1, {348, 8}},    {kMaxPictureSide, kMaxPictureSide, {258, 258}},
    };
    for (const Case& c : cases) {
        const CellSize fitted = FitPicture(c.width, c.height, {348, 258});
        EXPECT_EQ(fitted.width, c.expected.width) << c.width << " x " << c.height;
        EXPECT_EQ(fitted.height, c.expected.height) << c.width << " x " << c.height;
    }
    EXPECT_EQ(FitPicture(3, 2000, {4, 4}).width, 4u);
}

std::vector<std::uint32_t> Scale(const PictureView& view, CellSize size) {
    std::vector<std::uint32_t> words(std::size_t{size.width} * size.height);
    EXPECT_TRUE(ScalePicture(view, size, reinterpret_cast<std::uint8_t*>(words.data()), 4 * size.width));
    return words;
}

TEST(SheetPicture, ScalingAveragesTheAreaEachPixelCovers) {
    // One row 0, 90, 180 shrunk to two pixels: 1.5 source pixels each.
    const RgbPicture row = PaintPicture(3, 1, [](int x, int) {
        const auto v = static_cast<std::uint8_t>(90 * x);
        return Rgb{v, v, v};
    });
    EXPECT_EQ(Scale(row.View(), {2, 1}), (std::vector<std::uint32_t>{0x1E1E1E, 0x969696}));

    // A 2 x 1 picture grown to 4 x 2 stays two sharp blocks.
    const RgbPicture pair = PaintPicture(2, 1, [](int x, int) { return x ? Rgb{1, 2, 3} : Rgb{200, 100, 50}; });
    EXPECT_EQ(Scale(pair.View(), {4, 2}), (std::vector<std::uint32_t>{0xC86432, 0xC86432, 0x010203, 0x010203, 0xC86432,
                                                                      0xC86432, 0x010203, 0x010203}));

    // The same picture stored bottom-up in blue-green-red order, walked
    // with a negative stride, scales to the same pixels.
    const RgbPicture picture = FadedLandscape(37, 23);
    std::vector<std::uint8_t> dib(static_cast<std::size_t>(112 * 23));  // rows padded to 112 bytes
    for (int y = 0; y < 23; ++y) {
        for (int x = 0; x < 37; ++x) {
            const std::uint8_t* rgb = &picture.rgb[static_cast<std::size_t>(3 * (37 * y + x))];
            std::uint8_t* bgr = &dib[static_cast<std::size_t>(112 * (22 - y) + 3 * x)];
            bgr[0] = rgb[2], bgr[1] = rgb[1], bgr[2] = rgb[0];
        }
    }
    const PictureView bottomUp{&dib[112 * 22], 37, 23, -112, ChannelOrder::Bgr};
    ASSERT_FALSE(CheckPictureView(bottomUp, "the DIB"));
    for (const CellSize size : {CellSize{10, 7}, CellSize{74, 46}, CellSize{37, 23}}) {
        EXPECT_EQ(Scale(bottomUp, size), Scale(picture.View(), size)) << size.width;
    }
}

TEST(SheetText, TheFontIsFoundThroughFontconfig) {
    SheetFont font;
    const auto problem = FindSheetFont(font);
    ASSERT_FALSE(problem) << problem->message;
    EXPECT_EQ(font.family, kSheetFontFamily);
    EXPECT_TRUE(std::filesystem::exists(font.file)) << font.file;

    // A configuration without fonts says what to install rather than
    // letting the sheet draw boxes.
    FcConfig* empty = FcConfigCreate();
    ASSERT_NE(empty, nullptr);
    const auto none = FindSheetFont(font, empty);
    FcConfigDestroy(empty);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->fault, SheetFault::NoFont);
    EXPECT_NE(none->message.find("fonts-dejavu-core"), std::string::npos) << none->message;
}

TEST(SheetText, OutsideTextIsShownAsValidUtf8OnOneLine) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"plain.png", "plain.png"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7"},
        {"a\nb\tc\x7F",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"
         "c\xEF\xBF\xBD"},
        {"\xC2\x85", "\xEF\xBF\xBD"},          // a C1 control
        {"x\xFFy", "x\xEF\xBF\xBDy"},          // a byte that starts nothing
        {"\xE2\x82z", "\xEF\xBF\xBDz"},        // a sequence cut short
        {"\xC0\xAF", "\xEF\xBF\xBD"},          // an overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD"},      // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD"},  // past U+10FFFF
        {"end\xF0\x9F", "end\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintableUtf8(c.text), c.shown) << c.text;
    EXPECT_EQ(PrintableUtf8(std::string("a\0b", 3)),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(SheetDrawing, PanelsShowWhatTheyAreGivenWhereTheLayoutPutsThem) {
    Known known;
    const SheetPixels sheet = Draw(known.content);
    const SheetLayout layout = LayOutSheet(true);
    ASSERT_EQ(sheet.width, static_cast<std::uint32_t>(layout.width));
    ASSERT_EQ(sheet.height, static_cast<std::uint32_t>(layout.height));
    ASSERT_EQ(sheet.stride, 3 * std::size_t{sheet.width});
    ASSERT_EQ(sheet.rgb.size(), sheet.stride * sheet.height);

    const auto centre = [&](SheetBox cell) {
        return SheetAt(sheet, cell.x + cell.width / 2, cell.y + cell.height / 2);
    };
    EXPECT_EQ(centre(layout.beforeCell), kBeforeColour);
    EXPECT_EQ(centre(layout.afterCell), kAfterColour);

    // The title is drawn in dark ink across the top.
    int inked = 0;
    for (int y = 18; y < 50; ++y) {
        for (int x = 24; x < 120; ++x) inked += Dark(SheetAt(sheet, x, y));
    }
    EXPECT_GT(inked, 100);

    for (const SheetBox box : {layout.beforeHistogram, layout.afterHistogram}) {
        const PlotBox area = HistogramArea(Plot(box));
        const int above = static_cast<int>(area.y + area.height) - 20;
        EXPECT_TRUE(Reddish(SheetAt(sheet, BinColumn(area, 180), above)));
        EXPECT_TRUE(Greenish(SheetAt(sheet, BinColumn(area, 60), above)));
        EXPECT_TRUE(Bluish(SheetAt(sheet, BinColumn(area, 40), above)));
        EXPECT_TRUE(White(SheetAt(sheet, BinColumn(area, 100), above)));
        // Under the baseline: the value axis, not the plot.
        EXPECT_FALSE(Reddish(SheetAt(sheet, BinColumn(area, 180), static_cast<int>(area.y + area.height) + 2)));
    }

    // Before only: the values clipped below 30 and above 220 are shaded,
    // and the black point's dashed marker stands at 30.
    const PlotBox before = HistogramArea(Plot(layout.beforeHistogram));
    const PlotBox after = HistogramArea(Plot(layout.afterHistogram));
    const int middle = static_cast<int>(before.y + before.height / 2);
    const Rgb shaded = SheetAt(sheet, BinColumn(before, 10), middle);
    EXPECT_FALSE(White(shaded));
    EXPECT_LT(std::abs(shaded.red - shaded.blue), 12);
    EXPECT_FALSE(White(SheetAt(sheet, BinColumn(before, 240), middle)));
    EXPECT_TRUE(White(SheetAt(sheet, BinColumn(after, 10), middle)));
    int marked = 0;
    for (int y = middle - 10; y < middle + 10; ++y) marked += Dark(SheetAt(sheet, BinColumn(before, 30), y));
    EXPECT_GT(marked, 5);

    // One curve for all channels, in dark ink, through (120, 128).
    const auto at = [&](int input, int output) { return CurvePixel(sheet, layout, input, output); };
    EXPECT_TRUE(Dark(at(120, 128)));
    EXPECT_TRUE(White(at(200, 40)));
}

TEST(SheetDrawing, ChannelsThatDifferAreDrawnInTheirOwnColours) {
    Known known;
    for (int value = 0; value < 256; ++value) {
        known.content.curves[kRed][value] = static_cast<std::uint8_t>(value);
        known.content.curves[kGreen][value] = static_cast<std::uint8_t>(255 - value);
        known.content.curves[kBlue][value] = 30;
    }
    known.content.points = StretchPoints::PerChannel({100, 200}, {20, 120}, {5, 250});
    const SheetPixels sheet = Draw(known.content);
    const SheetLayout layout = LayOutSheet(true);

    const auto at = [&](int input, int output) { return CurvePixel(sheet, layout, input, output); };
    EXPECT_TRUE(Reddish(at(64, 64)));
    EXPECT_TRUE(Greenish(at(64, 191)));
    EXPECT_TRUE(Bluish(at(200, 30)));

    // Per-channel points are markers in the channel's colour, with nothing
    // shaded.
    const PlotBox before = HistogramArea(Plot(layout.beforeHistogram));
    const int middle = static_cast<int>(before.y + before.height / 2);
    int red = 0;
    for (int y = middle - 10; y < middle + 10; ++y) red += Reddish(SheetAt(sheet, BinColumn(before, 100), y));
    EXPECT_GT(red, 5);
    EXPECT_TRUE(White(SheetAt(sheet, BinColumn(before, 2), middle)));
}

TEST(SheetDrawing, HistogramsScaleLinearlyToTheirHighestCount) {
    Known known;
    Histogram& histogram = known.content.before.histogram;
    histogram = Histogram{};
    histogram[kRed][100] = UINT64_MAX;
    histogram[kRed][200] = UINT64_MAX / 4;
    known.content.points.reset();
    const SheetPixels sheet = Draw(known.content);
    const PlotBox area = HistogramArea(Plot(LayOutSheet(true).beforeHistogram));
    const double baseline = area.y + area.height;
    const auto atHeight = [&](int value, double share) {
        return SheetAt(sheet, BinColumn(area, value), static_cast<int>(baseline - share * (area.height - 16)));
    };
    EXPECT_TRUE(Reddish(atHeight(100, 0.9)));
    EXPECT_TRUE(Reddish(atHeight(200, 0.2)));
    EXPECT_TRUE(White(atHeight(200, 0.3)));
}

TEST(SheetDrawing, WithoutAnAfterPictureTheSheetIsOnePictureItsHistogramAndCurves) {
    Known known;
    known.content.after.reset();
    const SheetPixels sheet = Draw(known.content);
    const SheetLayout layout = LayOutSheet(false);
    EXPECT_LT(layout.width, LayOutSheet(true).width);
    EXPECT_EQ(layout.afterCell.width, 0);
    ASSERT_EQ(sheet.width, static_cast<std::uint32_t>(layout.width));
    EXPECT_EQ(SheetAt(sheet, layout.beforeCell.x + 180, layout.beforeCell.y + 135), kBeforeColour);
    EXPECT_TRUE(Dark(CurvePixel(sheet, layout, 120, 128)));
}

TEST(SheetDrawing, OutsideTitlesAndAnyPictureSizeDraw) {
    const RgbPicture wide = PaintPicture(kMaxPictureSide, 1, [](int x, int) {
        return Rgb{static_cast<std::uint8_t>(x & 255), 0, 0};
    });
    const RgbPicture tiny = PaintPicture(1, 1, [](int, int) { return Rgb{9, 99, 199}; });
    Known known;
    known.content.title = std::string("<b>\xFF\n&\0\0", 8) + std::string(600, 'W') + ".png";
    known.content.subtitle.clear();
    known.content.before.picture = wide.View();
    known.content.after->picture = tiny.View();
    const SheetPixels sheet = Draw(known.content);
    const SheetLayout layout = LayOutSheet(true);
    EXPECT_EQ(SheetAt(sheet, layout.afterCell.x + 180, layout.afterCell.y + 135), (Rgb{9, 99, 199}));
    // The long title is shortened inside the right margin.
    for (int y = 18; y < 50; ++y) {
        for (int x = layout.width - 22; x < layout.width; ++x) {
            ASSERT_FALSE(Dark(SheetAt(sheet, x, y))) << x << ", " << y;
        }
    }
}

TEST(SheetDrawing, SheetsDrawnOnSeveralThreadsAtOnceAreTheSame) {
    const RgbPicture landscape = FadedLandscape(300, 200);
    RgbPicture after;
    SheetContent content;
    ASSERT_TRUE(StretchWithLibrary(landscape, 5, true, after, content));
    content.title = "landscape.png";
    const SheetPixels alone = Draw(content);
    std::vector<SheetPixels> sheets(4);
    std::vector<std::thread> threads;
    for (SheetPixels& sheet : sheets) {
        threads.emplace_back([&content, &sheet] { DrawSheet(content, sheet); });
    }
    for (std::thread& thread : threads) thread.join();
    for (const SheetPixels& sheet : sheets) EXPECT_TRUE(sheet.rgb == alone.rgb);
}

TEST(SheetPng, WritesTheSheetAndRefusesPixelsThatDoNotMatchTheirSize) {
    Known known;
    const SheetPixels sheet = Draw(known.content);
    const std::string path = ::testing::TempDir() + "zuzuviz_sheet_test.png";
    ASSERT_FALSE(WriteSheetPng(sheet, path));
    cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(read), static_cast<int>(sheet.width));
    EXPECT_EQ(cairo_image_surface_get_height(read), static_cast<int>(sheet.height));
    const SheetBox cell = LayOutSheet(true).beforeCell;
    std::uint32_t word = 0;
    std::memcpy(&word,
                cairo_image_surface_get_data(read) + (cell.y + cell.height / 2) * cairo_image_surface_get_stride(read) +
                    4 * (cell.x + cell.width / 2),
                sizeof word);
    EXPECT_EQ(word & 0xFFFFFF, 0xB43C28u);
    cairo_surface_destroy(read);
    std::remove(path.c_str());

    SheetPixels shortRows = sheet;
    shortRows.stride = 3 * sheet.width - 1;
    SheetPixels missingRow = sheet;
    missingRow.rgb.resize(sheet.rgb.size() - 1);
    SheetPixels empty;
    for (const SheetPixels* bad : {&shortRows, &missingRow, &empty}) {
        const auto problem = WriteSheetPng(*bad, path);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->fault, SheetFault::BadPicture);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    const auto unwritable = WriteSheetPng(sheet, ::testing::TempDir() + "no/such/folder/sheet.png");
    ASSERT_TRUE(unwritable);
    EXPECT_EQ(unwritable->fault, SheetFault::WriteFailed);
}

}  // namespace
}  // namespace zuzuviz::testing
