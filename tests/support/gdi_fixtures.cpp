#include "tests/support/gdi_fixtures.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zuzuviz::testing {

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << box.width << " x " << box.height << " at (" << box.left << ", " << box.top << ")";
}

std::ostream& operator<<(std::ostream& out, const Rgb& rgb) {
    return out << "rgb(" << int{rgb.red} << ", " << int{rgb.green} << ", " << int{rgb.blue} << ")";
}

std::ostream& operator<<(std::ostream& out, const LiveResources& live) {
    return out << live.blocks << " blocks, " << live.contexts << " contexts, " << live.objects << " objects";
}

Rgb RgbOf(COLORREF color) { return Rgb{GetRValue(color), GetGValue(color), GetBValue(color)}; }

HPALETTE NewPalette(const std::vector<PALETTEENTRY>& entries) {
    std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(entries.size());
    std::memcpy(logical->palPalEntry, entries.data(), entries.size() * sizeof(PALETTEENTRY));
    return CreatePalette(logical);
}

void PaintThreeByTwo(const MemoryCanvas& canvas) {
    const COLORREF top[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    const COLORREF bottom[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(250, 240, 230)};
    for (int x = 0; x < 3; ++x) {
        SetPixel(canvas.dc(), x, 0, top[x]);
        SetPixel(canvas.dc(), x, 1, bottom[x]);
    }
}

MemoryCanvas::MemoryCanvas(int width, int height) : width_(width), height_(height) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    if (dc_ == nullptr || bitmap_ == nullptr) throw std::runtime_error("no memory canvas");
    replaced_ = SelectObject(dc_, bitmap_);
    PatBlt(dc_, 0, 0, width, height, WHITENESS);
}

MemoryCanvas::~MemoryCanvas() {
    SelectObject(dc_, replaced_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

Rgb MemoryCanvas::Pixel(int x, int y) const { return RgbOf(GetPixel(dc_, x, y)); }

Box MemoryCanvas::BoxWhere(const std::function<bool(const Rgb&)>& wanted) const {
    int left = width_, top = height_, right = -1, bottom = -1;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (!wanted(Pixel(x, y))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return Box{};
    return Box{left, top, right - left + 1, bottom - top + 1};
}

Box MemoryCanvas::BoxOf(const Rgb& color) const {
    return BoxWhere([&](const Rgb& pixel) { return pixel == color; });
}

Box MemoryCanvas::PaintedBox() const {
    return BoxWhere([](const Rgb& pixel) { return !(pixel == Rgb{255, 255, 255}); });
}

}  // namespace zuzuviz::testing
