// The sheet's text: the font found through fontconfig, and lines of text
// laid out with Pango and drawn with Cairo, antialiased.
#ifndef ZUZUVIZ_CLI_SHEETS_SHEET_TEXT_H
#define ZUZUVIZ_CLI_SHEETS_SHEET_TEXT_H

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <optional>
#include <string>
#include <string_view>

#include "cli/sheets/sheet_palette.h"
#include "cli/sheets/sheet_problem.h"

namespace zuzuviz::cli {

constexpr char kSheetFontFamily[] = "DejaVu Sans";

struct SheetFont {
    std::string family;  // what fontconfig matched for kSheetFontFamily
    std::string file;
};

// Asks fontconfig (`config`, or the current configuration when null) for
// kSheetFontFamily; another family it substitutes will do.  NoFont when it
// has no font at all.
std::optional<SheetProblem> FindSheetFont(SheetFont& font, FcConfig* config = nullptr);

struct TextStyle {
    double size = 12;  // pixels
    bool bold = false;
    SheetColour colour = kInkColour;
};

enum class TextAlign { Left, Centre, Right };

// Text for one sheet on one Cairo context, with a Pango font map of its
// own, so that sheets drawn on several threads share no Pango state.
class SheetText {
  public:
    SheetText() = default;
    SheetText(const SheetText&) = delete;
    SheetText& operator=(const SheetText&) = delete;
    ~SheetText();

    // Finds the font and checks that it draws every character of the
    // sheet's own labels (no boxes); `cairo` must outlive this object.
    std::optional<SheetProblem> Open(cairo_t* cairo);

    // One line whose top is at y, aligned on x; text wider than
    // `maxWidth` (when positive) is shortened with an ellipsis in its
    // middle.  Outside text is shown through PrintableUtf8.
    void Draw(std::string_view text, const TextStyle& style, double x, double y, TextAlign align = TextAlign::Left,
              double maxWidth = 0);
    // The same, turned a quarter to read upwards, centred on (x, y).
    void DrawUpwards(std::string_view text, const TextStyle& style, double x, double y);
    double Width(std::string_view text, const TextStyle& style);
    double LineHeight(const TextStyle& style);

  private:
    PangoLayout* Layout(std::string_view text, const TextStyle& style, double maxWidth);

    cairo_t* cairo_ = nullptr;
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
};

}  // namespace zuzuviz::cli

#endif
