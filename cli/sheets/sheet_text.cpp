#include "cli/sheets/sheet_text.h"

#include <cmath>
#include <string>

#include "cli/sheets/display_text.h"

namespace zuzuviz::cli {
namespace {

constexpr double kQuarterTurn = 1.5707963267948966;

// Every character the sheet's own labels and figures use, with the
// ellipsis Pango puts into shortened lines.
constexpr char kLabelCharacters[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 %,.:;()-+=/"
    "\xE2\x80\x93\xC3\x97\xE2\x80\xA6";  // en dash, multiplication sign, ellipsis

const char* FontString(FcPattern* pattern, const char* property) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, property, 0, &value) != FcResultMatch || value == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(value);
}

}  // namespace

std::optional<SheetProblem> FindSheetFont(SheetFont& font, FcConfig* config) {
    const SheetProblem none{SheetFault::NoFont,
                            std::string("no font for the sheet's text: fontconfig finds none for \"") +
                                kSheetFontFamily + "\" (install fonts-dejavu-core)"};
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kSheetFontFamily));
    if (pattern == nullptr) return SheetProblem{SheetFault::OutOfMemory, "out of memory"};
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return none;
    const char* family = FontString(match, FC_FAMILY);
    const char* file = FontString(match, FC_FILE);
    std::optional<SheetProblem> problem;
    if (family == nullptr || file == nullptr) {
        problem = none;
    } else {
        font.family = family;
        font.file = file;
    }
    FcPatternDestroy(match);
    return problem;
}

SheetText::~SheetText() {
    if (context_ != nullptr) g_object_unref(context_);
    if (fontMap_ != nullptr) g_object_unref(fontMap_);
}

std::optional<SheetProblem> SheetText::Open(cairo_t* cairo) {
    SheetFont font;
    if (auto problem = FindSheetFont(font)) return problem;
    cairo_ = cairo;
    fontMap_ = pango_cairo_font_map_new();
    if (fontMap_ == nullptr) return SheetProblem{SheetFault::DrawingFailed, "Pango has no font map"};
    context_ = pango_font_map_create_context(fontMap_);
    if (context_ == nullptr) return SheetProblem{SheetFault::DrawingFailed, "Pango has no context"};
    // Greyscale antialiasing and unhinted metrics: the sheet is a picture,
    // looked at on any screen or on paper, not text for this display.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    pango_cairo_update_context(cairo_, context_);

    PangoLayout* probe = Layout(kLabelCharacters, TextStyle{}, 0);
    const int unknown = pango_layout_get_unknown_glyphs_count(probe);
    g_object_unref(probe);
    if (unknown > 0) {
        return SheetProblem{SheetFault::MissingGlyphs, "the font fontconfig found (" + font.family + ", " + font.file +
                                                           ") lacks " + std::to_string(unknown) +
                                                           " of the sheet's characters (install fonts-dejavu-core)"};
    }
    return std::nullopt;
}

PangoLayout* SheetText::Layout(std::string_view text, const TextStyle& style, double maxWidth) {
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, kSheetFontFamily);
    pango_font_description_set_weight(description, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description, style.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    const std::string shown = PrintableUtf8(text);
    pango_layout_set_text(layout, shown.c_str(), static_cast<int>(shown.size()));
    if (maxWidth > 0) {
        pango_layout_set_width(layout, static_cast<int>(maxWidth * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
    }
    return layout;
}

void SheetText::Draw(std::string_view text, const TextStyle& style, double x, double y, TextAlign align,
                     double maxWidth) {
    PangoLayout* layout = Layout(text, style, maxWidth);
    PangoRectangle extent;
    pango_layout_get_pixel_extents(layout, nullptr, &extent);
    double left = x;
    if (align == TextAlign::Centre) left = x - extent.width / 2.0;
    if (align == TextAlign::Right) left = x - extent.width;
    cairo_set_source_rgba(cairo_, style.colour.red, style.colour.green, style.colour.blue, style.colour.alpha);
    cairo_move_to(cairo_, std::round(left) - extent.x, y);
    pango_cairo_show_layout(cairo_, layout);
    g_object_unref(layout);
}

void SheetText::DrawUpwards(std::string_view text, const TextStyle& style, double x, double y) {
    PangoLayout* layout = Layout(text, style, 0);
    PangoRectangle extent;
    pango_layout_get_pixel_extents(layout, nullptr, &extent);
    cairo_save(cairo_);
    cairo_translate(cairo_, x, y);
    cairo_rotate(cairo_, -kQuarterTurn);
    cairo_set_source_rgba(cairo_, style.colour.red, style.colour.green, style.colour.blue, style.colour.alpha);
    cairo_move_to(cairo_, -extent.width / 2.0, -extent.height / 2.0);
    pango_cairo_update_layout(cairo_, layout);
    pango_cairo_show_layout(cairo_, layout);
    cairo_restore(cairo_);
    pango_cairo_update_context(cairo_, context_);
    g_object_unref(layout);
}

double SheetText::Width(std::string_view text, const TextStyle& style) {
    PangoLayout* layout = Layout(text, style, 0);
    PangoRectangle extent;
    pango_layout_get_pixel_extents(layout, nullptr, &extent);
    g_object_unref(layout);
    return extent.width;
}

double SheetText::LineHeight(const TextStyle& style) {
    PangoLayout* layout = Layout("Ag", style, 0);
    PangoRectangle extent;
    pango_layout_get_pixel_extents(layout, nullptr, &extent);
    g_object_unref(layout);
    return extent.height;
}

}  // namespace zuzuviz::cli
