#include <cairo.h>

#include <cstring>
#include <memory>

#include "cli/sheets/sheet_drawing.h"

namespace zuzuviz::cli {

std::optional<SheetProblem> WriteSheetPng(const SheetPixels& sheet, const std::string& path) {
    // Cairo's surfaces are at most 32767 pixels a side; the sheet must
    // also hold every row it claims.
    const bool sized = sheet.width > 0 && sheet.height > 0 && sheet.width <= 32767 && sheet.height <= 32767 &&
                       sheet.stride >= 3 * std::size_t{sheet.width} && sheet.rgb.size() / sheet.stride >= sheet.height;
    if (!sized) {
        return SheetProblem{SheetFault::BadPicture, "the sheet's pixels do not match its size " +
                                                        std::to_string(sheet.width) + " x " +
                                                        std::to_string(sheet.height)};
    }
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(sheet.width), static_cast<int>(sheet.height)),
        &cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return SheetProblem{SheetFault::OutOfMemory,
                            std::string("Cairo: ") + cairo_status_to_string(cairo_surface_status(surface.get()))};
    }
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
    for (std::uint32_t y = 0; y < sheet.height; ++y) {
        const std::uint8_t* source = sheet.rgb.data() + y * sheet.stride;
        unsigned char* target = data + y * stride;
        for (std::uint32_t x = 0; x < sheet.width; ++x, source += 3, target += 4) {
            const std::uint32_t word = std::uint32_t{source[0]} << 16 | std::uint32_t{source[1]} << 8 | source[2];
            std::memcpy(target, &word, sizeof word);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        return SheetProblem{SheetFault::WriteFailed, "cannot write " + path + ": " + cairo_status_to_string(status)};
    }
    return std::nullopt;
}

}  // namespace zuzuviz::cli
