// The sheet's colours: dark ink on near-white paper, and channel hues that
// stay apart on screen and in print, drawn semi-transparent where they
// overlap.
#ifndef ZUZUVIZ_CLI_SHEETS_SHEET_PALETTE_H
#define ZUZUVIZ_CLI_SHEETS_SHEET_PALETTE_H

namespace zuzuviz::cli {

struct SheetColour {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

constexpr SheetColour Rgb255(int red, int green, int blue, double alpha = 1) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

constexpr SheetColour kPaperColour = Rgb255(252, 252, 250);
constexpr SheetColour kPlotColour = Rgb255(255, 255, 255);
constexpr SheetColour kCellColour = Rgb255(236, 236, 233);
constexpr SheetColour kFrameColour = Rgb255(196, 196, 192);
constexpr SheetColour kGridColour = Rgb255(228, 228, 224);
constexpr SheetColour kInkColour = Rgb255(34, 34, 38);
constexpr SheetColour kQuietInkColour = Rgb255(100, 100, 108);
constexpr SheetColour kDiagonalColour = Rgb255(150, 150, 156);
constexpr SheetColour kClippedColour = Rgb255(120, 120, 128, 0.12);

// Red, green, blue.
constexpr SheetColour kChannelColours[3] = {Rgb255(214, 39, 40), Rgb255(44, 160, 44), Rgb255(31, 119, 180)};
// What stands for the three channels where they are alike.
constexpr SheetColour kAllChannelsColour = Rgb255(70, 70, 78);

constexpr double kFillAlpha = 0.35;
constexpr double kOutlineAlpha = 0.9;

}  // namespace zuzuviz::cli

#endif
