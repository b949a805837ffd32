// A memory device context over a white device bitmap, read back pixel by
// pixel through the platform's own calls, shared by the drawing suites.
#ifndef ZUZUVIZ_TESTS_SUPPORT_GDI_FIXTURES_H
#define ZUZUVIZ_TESTS_SUPPORT_GDI_FIXTURES_H

#include <cstddef>
#include <functional>
#include <ostream>
#include <vector>

#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Box& other) const {
        return left == other.left && top == other.top && width == other.width && height == other.height;
    }
};
std::ostream& operator<<(std::ostream& out, const Box& box);
std::ostream& operator<<(std::ostream& out, const Rgb& rgb);

Rgb RgbOf(COLORREF color);

inline const Rgb kBlack{0, 0, 0};
inline const Rgb kWhite{255, 255, 255};
inline const Rgb kRed{255, 0, 0};
inline const Rgb kGreen{0, 255, 0};
inline const Rgb kBlue{0, 0, 255};

// A logical palette of these entries; the caller deletes it.
HPALETTE NewPalette(const std::vector<PALETTEENTRY>& entries);

// What a call could leave behind, counted when this is made.
struct LiveResources {
    std::size_t blocks = test_controls::LiveGlobalBlocks();
    std::size_t contexts = test_controls::LiveDeviceContexts();
    std::size_t objects = test_controls::LiveGdiObjects();
    bool operator==(const LiveResources& other) const {
        return blocks == other.blocks && contexts == other.contexts && objects == other.objects;
    }
};
std::ostream& operator<<(std::ostream& out, const LiveResources& live);

class MemoryCanvas {
  public:
    MemoryCanvas(int width, int height);
    ~MemoryCanvas();
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    Rgb Pixel(int x, int y) const;
    // The smallest box around every pixel of `color`; empty when none is.
    Box BoxOf(const Rgb& color) const;
    // The smallest box around every pixel that is not white.
    Box PaintedBox() const;

  private:
    Box BoxWhere(const std::function<bool(const Rgb&)>& wanted) const;

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ replaced_ = nullptr;
    int width_;
    int height_;
};

// Paints a 3 x 2 canvas: top row red, green, blue; bottom row black, white
// and a light grey, (250, 240, 230).
void PaintThreeByTwo(const MemoryCanvas& canvas);

}  // namespace zuzuviz::testing

#endif
