// The stand-in's GDI objects and the one table that holds them.
//
// Every exported call takes the table's mutex for its whole length, looks
// its handles up here and fails cleanly for any handle that is not of the
// kind it wants.  Handles are tokens that are 2 modulo 8 (global-memory
// handles are 4 modulo 8, heap addresses 16-aligned) and are never reused.
#ifndef ZUZUVIZ_PLATFORM_POSIX_GDI_OBJECT_TABLE_H
#define ZUZUVIZ_PLATFORM_POSIX_GDI_OBJECT_TABLE_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/win32.h"

namespace zuzuviz::gdi {

// 24-bit pixels, top row first, blue-green-red, rows without padding.
struct Surface {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t* Row(std::int32_t y) { return pixels.data() + Offset(y); }
    const std::uint8_t* Row(std::int32_t y) const { return pixels.data() + Offset(y); }

  private:
    std::size_t Offset(std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    }
};

struct Bitmap {
    Surface surface;
    std::uintptr_t selectedInto = 0;  // the memory context holding it, 0 if none
};

struct Pen {
    int style = PS_SOLID;
    int width = 0;  // as created; drawn at least 1 pixel wide
    COLORREF color = 0;
};

struct Brush {
    COLORREF color = 0;
    bool hollow = false;
};

struct Palette {
    std::vector<PALETTEENTRY> entries;
};

struct DeviceContext {
    bool screen = false;  // from GetDC; otherwise a memory context
    std::uintptr_t bitmap = 0;
    std::uintptr_t pen = 0;
    std::uintptr_t brush = 0;
    std::uintptr_t palette = 0;
    int stretchMode = BLACKONWHITE;
    POINT brushOrigin{0, 0};
    POINT position{0, 0};
};

struct Object {
    std::variant<DeviceContext, Bitmap, Pen, Brush, Palette> body;
    bool stock = false;       // never deleted, never counted
    unsigned selections = 0;  // contexts that have it selected
};

class ObjectTable {
  public:
    ObjectTable();

    std::mutex mutex;

    // The object behind `handle` when it is of kind T, else null.
    template <class T>
    T* Find(const void* handle) {
        Object* object = FindObject(handle);
        return object == nullptr ? nullptr : std::get_if<T>(&object->body);
    }
    Object* FindObject(const void* handle);

    std::uintptr_t Add(Object object);
    void Remove(std::uintptr_t handle) { objects_.erase(handle); }

    // What a context draws on: its selected bitmap, or the screen.
    Surface& TargetOf(DeviceContext& dc);
    Pen& PenOf(const DeviceContext& dc) { return *Find<Pen>(Token(dc.pen)); }
    Brush& BrushOf(const DeviceContext& dc) { return *Find<Brush>(Token(dc.brush)); }
    Palette& PaletteOf(const DeviceContext& dc) { return *Find<Palette>(Token(dc.palette)); }

    // A context as CreateCompatibleDC or GetDC makes it.
    DeviceContext NewContext(bool screen) const;
    // The stock object for a GetStockObject index; 0 for an unknown index.
    std::uintptr_t Stock(int which) const;

    std::size_t CountContexts() const;
    std::size_t CountObjects() const;  // everything else that is not stock

    static const void* Token(std::uintptr_t handle) { return reinterpret_cast<const void*>(handle); }

  private:
    std::unordered_map<std::uintptr_t, Object> objects_;
    std::uintptr_t nextHandle_;
    std::uintptr_t stock_[DEFAULT_PALETTE + 1] = {};
    std::uintptr_t stockBitmap_ = 0;
    std::uintptr_t screen_ = 0;
};

// The process's table, never destroyed (hosts may clean up from static
// destructors of their own).
ObjectTable& Objects();

// The table, locked for the length of one call.
class LockedTable {
  public:
    LockedTable() : table_(Objects()), guard_(table_.mutex) {}
    ObjectTable* operator->() { return &table_; }
    ObjectTable& operator*() { return table_; }

  private:
    ObjectTable& table_;
    std::lock_guard<std::mutex> guard_;
};

template <class Handle>
Handle HandleOf(std::uintptr_t token) {
    return reinterpret_cast<Handle>(token);
}

inline std::uintptr_t TokenOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

inline std::uint8_t RedOf(COLORREF color) { return static_cast<std::uint8_t>(color & 0xFF); }
inline std::uint8_t GreenOf(COLORREF color) { return static_cast<std::uint8_t>((color >> 8) & 0xFF); }
inline std::uint8_t BlueOf(COLORREF color) { return static_cast<std::uint8_t>((color >> 16) & 0xFF); }

// Rejects sizes a 32-bit process could not hold, before anything is allocated.
bool SurfaceFits(std::int32_t width, std::int32_t height);

}  // namespace zuzuviz::gdi

#endif
