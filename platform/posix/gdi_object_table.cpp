// The GDI object table, stock objects, and the calls that make, describe
// and delete objects of every kind but pens (gdi_lines.cpp) and bitmaps
// (gdi_device_contexts.cpp).
#include "platform/posix/gdi_object_table.h"

#include <cstring>

#include "platform/test_controls.h"

namespace zuzuviz::gdi {
namespace {

constexpr std::uintptr_t kFirstHandle = 0x20002;
constexpr std::uintptr_t kHandleStep = 8;
constexpr std::int32_t kScreenWidth = 1024;
constexpr std::int32_t kScreenHeight = 768;
// A 32-bit process cannot have a bitmap of 2 GiB or more.
constexpr std::uint64_t kLargestSurfaceBytes = 0x7FFFFFFF;

// The twenty static colours of the default palette, in their usual order.
constexpr PALETTEENTRY kDefaultPalette[] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

Object StockObject(Object object) {
    object.stock = true;
    return object;
}

Surface BlackSurface(std::int32_t width, std::int32_t height) {
    Surface surface;
    surface.width = width;
    surface.height = height;
    surface.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    return surface;
}

}  // namespace

bool SurfaceFits(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return false;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3 <= kLargestSurfaceBytes;
}

ObjectTable::ObjectTable() : nextHandle_(kFirstHandle) {
    const struct {
        int index;
        COLORREF color;
        bool hollow;
    } brushes[] = {{WHITE_BRUSH, RGB(255, 255, 255), false}, {LTGRAY_BRUSH, RGB(192, 192, 192), false},
                   {GRAY_BRUSH, RGB(128, 128, 128), false},  {DKGRAY_BRUSH, RGB(64, 64, 64), false},
                   {BLACK_BRUSH, RGB(0, 0, 0), false},       {NULL_BRUSH, 0, true}};
    for (const auto& brush : brushes) {
        stock_[brush.index] = Add(StockObject(Object{Brush{brush.color, brush.hollow}}));
    }
    stock_[WHITE_PEN] = Add(StockObject(Object{Pen{PS_SOLID, 0, RGB(255, 255, 255)}}));
    stock_[BLACK_PEN] = Add(StockObject(Object{Pen{PS_SOLID, 0, RGB(0, 0, 0)}}));
    stock_[NULL_PEN] = Add(StockObject(Object{Pen{PS_NULL, 0, 0}}));
    Palette palette;
    palette.entries.assign(std::begin(kDefaultPalette), std::end(kDefaultPalette));
    stock_[DEFAULT_PALETTE] = Add(StockObject(Object{palette}));
    stockBitmap_ = Add(StockObject(Object{Bitmap{BlackSurface(1, 1), 0}}));
    // The screen's pixels are allocated when a screen context first draws.
    Surface screen;
    screen.width = kScreenWidth;
    screen.height = kScreenHeight;
    screen_ = Add(StockObject(Object{Bitmap{screen, 0}}));
}

Object* ObjectTable::FindObject(const void* handle) {
    auto found = objects_.find(TokenOf(handle));
    return found == objects_.end() ? nullptr : &found->second;
}

std::uintptr_t ObjectTable::Add(Object object) {
    const std::uintptr_t handle = nextHandle_;
    nextHandle_ += kHandleStep;
    objects_.emplace(handle, std::move(object));
    return handle;
}

Surface& ObjectTable::TargetOf(DeviceContext& dc) {
    Surface& surface = Find<Bitmap>(Token(dc.screen ? screen_ : dc.bitmap))->surface;
    if (dc.screen && surface.pixels.empty()) surface = BlackSurface(surface.width, surface.height);
    return surface;
}

DeviceContext ObjectTable::NewContext(bool screen) const {
    DeviceContext dc;
    dc.screen = screen;
    dc.bitmap = screen ? 0 : stockBitmap_;
    dc.pen = stock_[BLACK_PEN];
    dc.brush = stock_[WHITE_BRUSH];
    dc.palette = stock_[DEFAULT_PALETTE];
    return dc;
}

std::uintptr_t ObjectTable::Stock(int which) const {
    if (which < 0 || which > DEFAULT_PALETTE) return 0;
    return stock_[which];
}

std::size_t ObjectTable::CountContexts() const {
    std::size_t count = 0;
    for (const auto& entry : objects_) {
        if (std::holds_alternative<DeviceContext>(entry.second.body)) ++count;
    }
    return count;
}

std::size_t ObjectTable::CountObjects() const {
    std::size_t count = 0;
    for (const auto& entry : objects_) {
        const Object& object = entry.second;
        if (!object.stock && !std::holds_alternative<DeviceContext>(object.body)) ++count;
    }
    return count;
}

ObjectTable& Objects() {
    static ObjectTable* table = new ObjectTable;
    return *table;
}

}  // namespace zuzuviz::gdi

using zuzuviz::gdi::Brush;
using zuzuviz::gdi::HandleOf;
using zuzuviz::gdi::LockedTable;
using zuzuviz::gdi::Object;
using zuzuviz::gdi::Palette;

extern "C" {

HGDIOBJ GetStockObject(int which) {
    LockedTable table;
    return HandleOf<HGDIOBJ>(table->Stock(which));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    LockedTable table;
    return HandleOf<HBRUSH>(table->Add(Object{Brush{color & 0x00FFFFFFu, false}}));
}

HPALETTE CreatePalette(const LOGPALETTE* logical) {
    if (logical == nullptr || logical->palNumEntries == 0) return nullptr;
    Palette palette;
    palette.entries.assign(logical->palPalEntry, logical->palPalEntry + logical->palNumEntries);
    LockedTable table;
    return HandleOf<HPALETTE>(table->Add(Object{std::move(palette)}));
}

BOOL DeleteObject(HGDIOBJ handle) {
    LockedTable table;
    Object* object = table->FindObject(handle);
    if (object == nullptr || std::holds_alternative<zuzuviz::gdi::DeviceContext>(object->body)) {
        return FALSE;
    }
    if (object->stock) return TRUE;  // stock objects outlive every caller
    if (object->selections != 0) return FALSE;
    table->Remove(zuzuviz::gdi::TokenOf(handle));
    return TRUE;
}

int GetObjectA(HANDLE handle, int bufferSize, LPVOID buffer) {
    LockedTable table;
    Object* object = table->FindObject(handle);
    if (object == nullptr) return 0;

    unsigned char description[sizeof(BITMAP) > sizeof(LOGPEN) ? sizeof(BITMAP) : sizeof(LOGPEN)];
    int size = 0;
    if (auto* bitmap = std::get_if<zuzuviz::gdi::Bitmap>(&object->body)) {
        BITMAP out{};
        out.bmWidth = bitmap->surface.width;
        out.bmHeight = bitmap->surface.height;
        out.bmWidthBytes = (bitmap->surface.width * 24 + 15) / 16 * 2;  // device rows are word-aligned
        out.bmPlanes = 1;
        out.bmBitsPixel = 24;
        size = sizeof out;
        std::memcpy(description, &out, sizeof out);
    } else if (auto* pen = std::get_if<zuzuviz::gdi::Pen>(&object->body)) {
        LOGPEN out{};
        out.lopnStyle = static_cast<UINT>(pen->style);
        out.lopnWidth.x = pen->width;
        out.lopnColor = pen->color;
        size = sizeof out;
        std::memcpy(description, &out, sizeof out);
    } else if (auto* palette = std::get_if<zuzuviz::gdi::Palette>(&object->body)) {
        const WORD count = static_cast<WORD>(palette->entries.size());
        size = sizeof count;
        std::memcpy(description, &count, sizeof count);
    } else {
        return 0;
    }
    if (buffer == nullptr) return size;
    if (bufferSize < size) return 0;
    std::memcpy(buffer, description, static_cast<std::size_t>(size));
    return size;
}

}  // extern "C"

std::size_t zuzuviz::test_controls::LiveDeviceContexts() {
    LockedTable table;
    return table->CountContexts();
}

std::size_t zuzuviz::test_controls::LiveGdiObjects() {
    LockedTable table;
    return table->CountObjects();
}
