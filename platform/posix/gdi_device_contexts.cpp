// Device contexts and what is selected into them: the screen and memory
// contexts, device bitmaps, object and palette selection, and the small
// per-context settings (stretch mode, brush origin) and pixel probes.
#include <new>

#include "platform/posix/gdi_object_table.h"
#include "platform/test_controls.h"

using zuzuviz::gdi::Bitmap;
using zuzuviz::gdi::Brush;
using zuzuviz::gdi::DeviceContext;
using zuzuviz::gdi::HandleOf;
using zuzuviz::gdi::LockedTable;
using zuzuviz::gdi::Object;
using zuzuviz::gdi::ObjectTable;
using zuzuviz::gdi::Palette;
using zuzuviz::gdi::Pen;
using zuzuviz::gdi::Surface;
using zuzuviz::gdi::TokenOf;
using zuzuviz::test_controls::PlatformCall;
using zuzuviz::test_controls::detail::ConsumeFault;

namespace {

// Moves one of a context's selections to `next` and answers what it held.
std::uintptr_t Reselect(ObjectTable& table, std::uintptr_t* slot, std::uintptr_t next) {
    const std::uintptr_t previous = *slot;
    if (Object* old = table.FindObject(ObjectTable::Token(previous))) --old->selections;
    if (Object* object = table.FindObject(ObjectTable::Token(next))) ++object->selections;
    *slot = next;
    return previous;
}

HDC AddContext(ObjectTable& table, bool screen) {
    const DeviceContext dc = table.NewContext(screen);
    const std::uintptr_t handle = table.Add(Object{dc});
    for (std::uintptr_t selected : {dc.bitmap, dc.pen, dc.brush, dc.palette}) {
        if (Object* object = table.FindObject(ObjectTable::Token(selected))) ++object->selections;
    }
    return HandleOf<HDC>(handle);
}

void RemoveContext(ObjectTable& table, HDC handle, const DeviceContext& dc) {
    if (Bitmap* bitmap = table.Find<Bitmap>(ObjectTable::Token(dc.bitmap))) {
        if (bitmap->selectedInto == TokenOf(handle)) bitmap->selectedInto = 0;
    }
    for (std::uintptr_t selected : {dc.bitmap, dc.pen, dc.brush, dc.palette}) {
        if (Object* object = table.FindObject(ObjectTable::Token(selected))) --object->selections;
    }
    table.Remove(TokenOf(handle));
}

std::uintptr_t SelectBitmap(ObjectTable& table, std::uintptr_t self, DeviceContext& dc, std::uintptr_t token,
                            Object& object) {
    if (dc.screen) return 0;
    Bitmap& bitmap = std::get<Bitmap>(object.body);
    // A bitmap is drawn through one memory context at a time; the stock
    // bitmap that new contexts start with is shared by all of them.
    if (!object.stock && bitmap.selectedInto != 0 && bitmap.selectedInto != self) return 0;
    if (Bitmap* old = table.Find<Bitmap>(ObjectTable::Token(dc.bitmap))) {
        if (old->selectedInto == self) old->selectedInto = 0;
    }
    if (!object.stock) bitmap.selectedInto = self;
    return Reselect(table, &dc.bitmap, token);
}

}  // namespace

extern "C" {

HDC GetDC(HWND window) {
    if (ConsumeFault(PlatformCall::GetDC) || window != nullptr) return nullptr;
    LockedTable table;
    return AddContext(*table, true);
}

int ReleaseDC(HWND window, HDC handle) {
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (window != nullptr || dc == nullptr || !dc->screen) return 0;
    RemoveContext(*table, handle, *dc);
    return 1;
}

HDC CreateCompatibleDC(HDC model) {
    if (ConsumeFault(PlatformCall::CreateCompatibleDC)) return nullptr;
    LockedTable table;
    if (model != nullptr && table->Find<DeviceContext>(model) == nullptr) return nullptr;
    return AddContext(*table, false);
}

BOOL DeleteDC(HDC handle) {
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    // Screen contexts are given back with ReleaseDC.
    if (dc == nullptr || dc->screen) return FALSE;
    RemoveContext(*table, handle, *dc);
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC handle, int width, int height) {
    if (ConsumeFault(PlatformCall::CreateCompatibleBitmap)) return nullptr;
    if (!zuzuviz::gdi::SurfaceFits(width, height)) return nullptr;
    LockedTable table;
    if (table->Find<DeviceContext>(handle) == nullptr) return nullptr;
    Bitmap bitmap;
    bitmap.surface.width = width;
    bitmap.surface.height = height;
    try {
        bitmap.surface.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return HandleOf<HBITMAP>(table->Add(Object{std::move(bitmap)}));
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ selected) {
    if (ConsumeFault(PlatformCall::SelectObject)) return nullptr;
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    Object* object = table->FindObject(selected);
    if (dc == nullptr || object == nullptr) return nullptr;
    const std::uintptr_t token = TokenOf(selected);
    std::uintptr_t previous = 0;
    if (std::holds_alternative<Bitmap>(object->body)) {
        previous = SelectBitmap(*table, TokenOf(handle), *dc, token, *object);
    } else if (std::holds_alternative<Pen>(object->body)) {
        previous = Reselect(*table, &dc->pen, token);
    } else if (std::holds_alternative<Brush>(object->body)) {
        previous = Reselect(*table, &dc->brush, token);
    }
    // Palettes are selected with SelectPalette; contexts are not selectable.
    return HandleOf<HGDIOBJ>(previous);
}

HGDIOBJ GetCurrentObject(HDC handle, UINT kind) {
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr) return nullptr;
    switch (kind) {
        case OBJ_PEN:
            return HandleOf<HGDIOBJ>(dc->pen);
        case OBJ_BRUSH:
            return HandleOf<HGDIOBJ>(dc->brush);
        case OBJ_PAL:
            return HandleOf<HGDIOBJ>(dc->palette);
        case OBJ_BITMAP:
            return HandleOf<HGDIOBJ>(dc->bitmap);
        default:
            return nullptr;
    }
}

HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL /*forceBackground*/) {
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr || table->Find<Palette>(palette) == nullptr) return nullptr;
    return HandleOf<HPALETTE>(Reselect(*table, &dc->palette, TokenOf(palette)));
}

UINT RealizePalette(HDC handle) {
    LockedTable table;
    return table->Find<DeviceContext>(handle) == nullptr ? GDI_ERROR : 0;
}

int SetStretchBltMode(HDC handle, int mode) {
    if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr) return 0;
    const int previous = dc->stretchMode;
    dc->stretchMode = mode;
    return previous;
}

int GetStretchBltMode(HDC handle) {
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    return dc == nullptr ? 0 : dc->stretchMode;
}

BOOL SetBrushOrgEx(HDC handle, int x, int y, LPPOINT previous) {
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr) return FALSE;
    if (previous != nullptr) *previous = dc->brushOrigin;
    dc->brushOrigin = POINT{x, y};
    return TRUE;
}

BOOL GetBrushOrgEx(HDC handle, LPPOINT origin) {
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr || origin == nullptr) return FALSE;
    *origin = dc->brushOrigin;
    return TRUE;
}

COLORREF GetPixel(HDC handle, int x, int y) {
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr) return CLR_INVALID;
    Surface& surface = table->TargetOf(*dc);
    if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return CLR_INVALID;
    const std::uint8_t* pixel = surface.Row(y) + 3 * static_cast<std::size_t>(x);
    return RGB(pixel[2], pixel[1], pixel[0]);
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr) return CLR_INVALID;
    Surface& surface = table->TargetOf(*dc);
    if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return CLR_INVALID;
    std::uint8_t* pixel = surface.Row(y) + 3 * static_cast<std::size_t>(x);
    pixel[0] = zuzuviz::gdi::BlueOf(color);
    pixel[1] = zuzuviz::gdi::GreenOf(color);
    pixel[2] = zuzuviz::gdi::RedOf(color);
    return RGB(pixel[2], pixel[1], pixel[0]);
}

}  // extern "C"
