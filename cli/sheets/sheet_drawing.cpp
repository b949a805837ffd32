#include "cli/sheets/sheet_drawing.h"

#include <cairo.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "cli/sheets/sheet_picture.h"
#include "cli/sheets/sheet_plots.h"
#include "cli/sheets/sheet_text.h"

namespace zuzuviz::cli {
namespace {

constexpr int kMargin = 24;
constexpr int kGap = 24;
constexpr int kTitleTop = 18;
constexpr int kTitleRoom = 32;
constexpr int kSubtitleRoom = 22;
constexpr int kHeaderRoom = kTitleTop + kTitleRoom + kSubtitleRoom + 12;
constexpr int kCaptionRoom = 24;
constexpr int kRowGap = 18;
constexpr int kCellWidth = 360;
constexpr int kCellHeight = 270;
constexpr int kCurvesWidth = 300;
constexpr int kHistogramHeight = 150;
constexpr int kCellPad = 6;

const TextStyle kTitleStyle{22, true, kInkColour};
const TextStyle kSubtitleStyle{14, false, kQuietInkColour};
const TextStyle kCaptionStyle{14, true, kInkColour};
const TextStyle kCaptionNoteStyle{12, false, kQuietInkColour};
const TextStyle kKeyStyle{12, false, kInkColour};
const TextStyle kKeyHeadStyle{12, false, kQuietInkColour};

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

SheetProblem CairoProblem(cairo_status_t status) {
    if (status == CAIRO_STATUS_NO_MEMORY) return {SheetFault::OutOfMemory, "out of memory"};
    return {SheetFault::DrawingFailed, std::string("Cairo: ") + cairo_status_to_string(status)};
}

PlotBox ToPlot(SheetBox box) { return {double(box.x), double(box.y), double(box.width), double(box.height)}; }

void Fill(cairo_t* cairo, SheetBox box, const SheetColour& colour) {
    cairo_set_source_rgba(cairo, colour.red, colour.green, colour.blue, colour.alpha);
    cairo_rectangle(cairo, box.x, box.y, box.width, box.height);
    cairo_fill(cairo);
}

void Caption(SheetText& text, SheetBox under, const std::string& caption, const std::string& note) {
    const double y = under.y - kCaptionRoom + 2;
    text.Draw(caption, kCaptionStyle, under.x, y);
    if (!note.empty()) {
        const double after = under.x + text.Width(caption, kCaptionStyle) + 8;
        text.Draw(note, kCaptionNoteStyle, after, y + 2, TextAlign::Left, under.x + under.width - after);
    }
}

std::string SizeNote(const PictureView& view) {
    return std::to_string(view.width) + " \xC3\x97 " + std::to_string(view.height) + " pixels";
}

// The picture fitted into its cell, centred, with a hairline round it so
// that a picture of the cell's own grey still shows its edges.
std::optional<SheetProblem> DrawPictureCell(cairo_t* cairo, const PictureView& view, SheetBox cell) {
    Fill(cairo, cell, kCellColour);
    const CellSize fitted = FitPicture(view.width, view.height,
                                       {static_cast<std::uint32_t>(cell.width - 2 * kCellPad),
                                        static_cast<std::uint32_t>(cell.height - 2 * kCellPad)});
    Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(fitted.width),
                                               static_cast<int>(fitted.height)));
    if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS) {
        return CairoProblem(cairo_surface_status(picture.get()));
    }
    cairo_surface_flush(picture.get());
    if (!ScalePicture(view, fitted, cairo_image_surface_get_data(picture.get()),
                      static_cast<std::size_t>(cairo_image_surface_get_stride(picture.get())))) {
        return SheetProblem{SheetFault::OutOfMemory, "out of memory"};
    }
    cairo_surface_mark_dirty(picture.get());
    const int x = cell.x + (cell.width - static_cast<int>(fitted.width)) / 2;
    const int y = cell.y + (cell.height - static_cast<int>(fitted.height)) / 2;
    cairo_set_source_surface(cairo, picture.get(), x, y);
    cairo_rectangle(cairo, x, y, fitted.width, fitted.height);
    cairo_fill(cairo);
    cairo_set_source_rgba(cairo, 0, 0, 0, 0.22);
    cairo_set_line_width(cairo, 1);
    cairo_rectangle(cairo, x - 0.5, y - 0.5, fitted.width + 1.0, fitted.height + 1.0);
    cairo_stroke(cairo);
    return std::nullopt;
}

// The colours the plots used, named: the channels where they differ, one
// entry for the three where a plot drew them as one.
void DrawKey(cairo_t* cairo, SheetText& text, const SheetContent& content, SheetBox key) {
    const bool curvesAlike = ChannelsAlike(content.curves);
    bool histogramsAlike = ChannelsAlike(content.before.histogram);
    bool histogramsDiffer = !histogramsAlike;
    if (content.after) {
        const bool afterAlike = ChannelsAlike(content.after->histogram);
        histogramsAlike = histogramsAlike || afterAlike;
        histogramsDiffer = histogramsDiffer || !afterAlike;
    }
    std::vector<std::pair<SheetColour, std::string>> entries;
    if (!curvesAlike || histogramsDiffer) {
        entries = {
            {kChannelColours[kRed], "Red"}, {kChannelColours[kGreen], "Green"}, {kChannelColours[kBlue], "Blue"}};
    }
    if (histogramsAlike) {
        entries.emplace_back(kAllChannelsColour, "Red, green and blue alike");
    } else if (curvesAlike) {
        entries.emplace_back(kAllChannelsColour, "One curve for all channels");
    }

    constexpr double kSwatch = 13;
    const double lineHeight = 20;
    double x = key.x;
    double y = key.y + 2;
    for (const auto& [colour, label] : entries) {
        const double width = kSwatch + 6 + text.Width(label, kKeyStyle);
        if (x > key.x && x + width > key.x + key.width) {
            x = key.x;
            y += lineHeight;
        }
        cairo_rectangle(cairo, x + 0.5, y + 1.5, kSwatch, kSwatch);
        cairo_set_source_rgba(cairo, colour.red, colour.green, colour.blue, kFillAlpha);
        cairo_fill_preserve(cairo);
        cairo_set_source_rgba(cairo, colour.red, colour.green, colour.blue, kOutlineAlpha);
        cairo_set_line_width(cairo, 1);
        cairo_stroke(cairo);
        text.Draw(label, kKeyStyle, x + kSwatch + 6, y);
        x += width + 16;
    }
    if (!content.points) return;

    y += lineHeight + 12;
    const double columns[3] = {key.x + 170.0, key.x + 225.0, key.x + 280.0};
    const char* const heads[3] = {"black", "white", "range"};
    for (int column = 0; column < 3; ++column) {
        text.Draw(heads[column], kKeyHeadStyle, columns[column], y, TextAlign::Right);
    }
    text.Draw("Points", kKeyHeadStyle, key.x, y);
    const auto row = [&](const std::string& name, PointPair pair) {
        y += lineHeight;
        text.Draw(name, kKeyStyle, key.x, y);
        const int values[3] = {pair.black, pair.white, pair.white - pair.black};
        for (int column = 0; column < 3; ++column) {
            text.Draw(std::to_string(values[column]), kKeyStyle, columns[column], y, TextAlign::Right);
        }
    };
    if (content.points->perChannel) {
        row("Red", content.points->channels[kRed]);
        row("Green", content.points->channels[kGreen]);
        row("Blue", content.points->channels[kBlue]);
    } else {
        row("All channels", content.points->channels[kRed]);
    }
}

std::optional<SheetProblem> DrawPanels(cairo_t* cairo, SheetText& text, const SheetContent& content,
                                       const SheetLayout& layout) {
    Fill(cairo, {0, 0, layout.width, layout.height}, kPaperColour);
    const double textWidth = layout.width - 2.0 * kMargin;
    text.Draw(content.title, kTitleStyle, kMargin, kTitleTop, TextAlign::Left, textWidth);
    text.Draw(content.subtitle, kSubtitleStyle, kMargin, kTitleTop + kTitleRoom, TextAlign::Left, textWidth);

    const bool withAfter = content.after.has_value();
    Caption(text, layout.beforeCell, withAfter ? "Before" : "Picture", SizeNote(content.before.picture));
    if (auto problem = DrawPictureCell(cairo, content.before.picture, layout.beforeCell)) return problem;
    Caption(text, layout.beforeHistogram, withAfter ? "Histogram before" : "Histogram",
            content.points ? "dashed: black and white points" : "");
    DrawHistogramPlot(cairo, text, content.before.histogram, content.points ? &*content.points : nullptr,
                      ToPlot(layout.beforeHistogram));
    if (withAfter) {
        Caption(text, layout.afterCell, "After", SizeNote(content.after->picture));
        if (auto problem = DrawPictureCell(cairo, content.after->picture, layout.afterCell)) return problem;
        Caption(text, layout.afterHistogram, "Histogram after", "");
        DrawHistogramPlot(cairo, text, content.after->histogram, nullptr, ToPlot(layout.afterHistogram));
    }
    Caption(text, layout.curves, "Curves", withAfter ? "from before to after" : "the stretch would apply");
    DrawCurvesPlot(cairo, text, content.curves, ToPlot(layout.curves));
    Caption(text, layout.key, content.points ? "Channels and points" : "Channels", "");
    DrawKey(cairo, text, content, layout.key);
    return std::nullopt;
}

std::optional<SheetProblem> CopyOut(cairo_surface_t* surface, const SheetLayout& layout, SheetPixels& sheet) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto sourceStride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    SheetPixels out;
    out.width = static_cast<std::uint32_t>(layout.width);
    out.height = static_cast<std::uint32_t>(layout.height);
    out.stride = 3 * std::size_t{out.width};
    try {
        out.rgb.resize(out.stride * out.height);
    } catch (const std::bad_alloc&) {
        return SheetProblem{SheetFault::OutOfMemory, "out of memory"};
    }
    for (std::uint32_t y = 0; y < out.height; ++y) {
        const unsigned char* source = data + y * sourceStride;
        std::uint8_t* target = out.rgb.data() + y * out.stride;
        for (std::uint32_t x = 0; x < out.width; ++x, source += 4, target += 3) {
            std::uint32_t word;
            std::memcpy(&word, source, sizeof word);
            target[0] = static_cast<std::uint8_t>(word >> 16);
            target[1] = static_cast<std::uint8_t>(word >> 8);
            target[2] = static_cast<std::uint8_t>(word);
        }
    }
    sheet = std::move(out);
    return std::nullopt;
}

}  // namespace

SheetLayout LayOutSheet(bool withAfter) {
    SheetLayout layout;
    const int pictureTop = kHeaderRoom + kCaptionRoom;
    const int histogramTop = pictureTop + kCellHeight + kRowGap + kCaptionRoom;
    const int firstColumn = kMargin;
    const int secondColumn = firstColumn + kCellWidth + kGap;
    const int lastColumn = withAfter ? secondColumn + kCellWidth + kGap : secondColumn;
    layout.width = lastColumn + kCurvesWidth + kMargin;
    layout.height = histogramTop + kHistogramHeight + kMargin;
    layout.beforeCell = {firstColumn, pictureTop, kCellWidth, kCellHeight};
    layout.beforeHistogram = {firstColumn, histogramTop, kCellWidth, kHistogramHeight};
    if (withAfter) {
        layout.afterCell = {secondColumn, pictureTop, kCellWidth, kCellHeight};
        layout.afterHistogram = {secondColumn, histogramTop, kCellWidth, kHistogramHeight};
    }
    layout.curves = {lastColumn, pictureTop, kCurvesWidth, kCellHeight};
    layout.key = {lastColumn, histogramTop, kCurvesWidth, kHistogramHeight};
    return layout;
}

std::optional<SheetProblem> DrawSheet(const SheetContent& content, SheetPixels& sheet) {
    sheet = SheetPixels();
    if (auto problem = CheckPictureView(content.before.picture, "the before picture")) return problem;
    if (content.after) {
        if (auto problem = CheckPictureView(content.after->picture, "the after picture")) return problem;
    }
    const SheetLayout layout = LayOutSheet(content.after.has_value());
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width, layout.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return CairoProblem(cairo_surface_status(surface.get()));
    }
    Context cairo(cairo_create(surface.get()));
    if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS) return CairoProblem(cairo_status(cairo.get()));
    {
        SheetText text;
        if (auto problem = text.Open(cairo.get())) return problem;
        if (auto problem = DrawPanels(cairo.get(), text, content, layout)) return problem;
    }
    if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS) return CairoProblem(cairo_status(cairo.get()));
    return CopyOut(surface.get(), layout, sheet);
}

}  // namespace zuzuviz::cli
