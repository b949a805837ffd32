// Pens and lines.
//
// A line of a pen w pixels wide is the union of w x w squares, one centred
// (w / 2 pixels up and to the left of the point) on each point of the thin
// line, which runs from the current position to the end point and leaves
// the end point out, so that a path of lines draws each corner once.
#include <algorithm>
#include <cstdlib>

#include "platform/posix/gdi_object_table.h"
#include "platform/test_controls.h"

namespace zuzuviz::gdi {
namespace {

// Device coordinates hold 28 signed bits: every sum below fits in 64 bits.
constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 27;

bool InRange(std::int64_t value) { return value >= -kCoordinateLimit && value < kCoordinateLimit; }

struct Stroke {
    Surface* surface;
    std::uint8_t colour[3];  // blue, green, red
    std::int64_t width;
    std::int64_t half;
};

// Paints [left, right) x [top, bottom), clipped to the surface.
void Fill(const Stroke& stroke, std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
    Surface& surface = *stroke.surface;
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, surface.width);
    bottom = std::min<std::int64_t>(bottom, surface.height);
    for (std::int64_t y = top; y < bottom; ++y) {
        std::uint8_t* pixel = surface.Row(static_cast<std::int32_t>(y)) + 3 * left;
        for (std::int64_t x = left; x < right; ++x, pixel += 3) {
            pixel[0] = stroke.colour[0];
            pixel[1] = stroke.colour[1];
            pixel[2] = stroke.colour[2];
        }
    }
}

void Stamp(const Stroke& stroke, std::int64_t x, std::int64_t y) {
    Fill(stroke, x - stroke.half, y - stroke.half, x - stroke.half + stroke.width, y - stroke.half + stroke.width);
}

// floor(numerator / denominator) for a positive denominator.
std::int64_t FloorDivide(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quotient = numerator / denominator;
    return quotient * denominator > numerator ? quotient - 1 : quotient;
}

// A line along neither axis.  Point k (0 <= k < n, n the longer extent) lies
// k steps along the longer axis and round(k x shorter / n) along the other;
// only the points whose squares can reach the surface are visited, and each
// one after the first adds the edge its square has beyond the last one's.
void DrawSlanted(const Stroke& stroke, std::int64_t x0, std::int64_t y0, std::int64_t dx, std::int64_t dy) {
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t steps = alongX ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t major0 = alongX ? x0 : y0;
    const std::int64_t minor0 = alongX ? y0 : x0;
    const std::int64_t majorStep = (alongX ? dx : dy) > 0 ? 1 : -1;
    const std::int64_t minorSpan = alongX ? dy : dx;
    const std::int64_t majorSize = alongX ? stroke.surface->width : stroke.surface->height;

    // Squares reach the surface for major coordinates in [low, high].
    const std::int64_t low = stroke.half - stroke.width + 1;
    const std::int64_t high = majorSize - 1 + stroke.half;
    std::int64_t kFirst = majorStep > 0 ? low - major0 : major0 - high;
    std::int64_t kLast = majorStep > 0 ? high - major0 : major0 - low;
    kFirst = std::max<std::int64_t>(kFirst, 0);
    kLast = std::min<std::int64_t>(kLast, steps - 1);

    std::int64_t lastX = 0;
    std::int64_t lastY = 0;
    for (std::int64_t k = kFirst; k <= kLast; ++k) {
        const std::int64_t major = major0 + majorStep * k;
        const std::int64_t minor = minor0 + FloorDivide(2 * k * minorSpan + steps, 2 * steps);
        const std::int64_t x = alongX ? major : minor;
        const std::int64_t y = alongX ? minor : major;
        if (k == kFirst) {
            Stamp(stroke, x, y);
        } else {
            const std::int64_t left = x - stroke.half;
            const std::int64_t top = y - stroke.half;
            if (x != lastX) {
                const std::int64_t column = x > lastX ? left + stroke.width - 1 : left;
                Fill(stroke, column, top, column + 1, top + stroke.width);
            }
            if (y != lastY) {
                const std::int64_t row = y > lastY ? top + stroke.width - 1 : top;
                Fill(stroke, left, row, left + stroke.width, row + 1);
            }
        }
        lastX = x;
        lastY = y;
    }
}

void DrawLine(const Stroke& stroke, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (x0 == x1 && y0 == y1) return;
    if (y0 == y1 || x0 == x1) {
        // Along an axis the squares make one rectangle: from the first point
        // to the one before the end.
        const std::int64_t left = x0 == x1 ? x0 : std::min(x0, x1 + 1);
        const std::int64_t right = x0 == x1 ? x0 : std::max(x0, x1 - 1);
        const std::int64_t top = y0 == y1 ? y0 : std::min(y0, y1 + 1);
        const std::int64_t bottom = y0 == y1 ? y0 : std::max(y0, y1 - 1);
        Fill(stroke, left - stroke.half, top - stroke.half, right - stroke.half + stroke.width,
             bottom - stroke.half + stroke.width);
        return;
    }
    DrawSlanted(stroke, x0, y0, x1 - x0, y1 - y0);
}

}  // namespace
}  // namespace zuzuviz::gdi

using zuzuviz::gdi::DeviceContext;
using zuzuviz::gdi::LockedTable;

extern "C" {

HPEN CreatePen(int style, int width, COLORREF color) {
    using zuzuviz::test_controls::PlatformCall;
    if (zuzuviz::test_controls::detail::ConsumeFault(PlatformCall::CreatePen)) return nullptr;
    if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
    LockedTable table;
    zuzuviz::gdi::Pen pen{style, width, color & 0x00FFFFFFu};
    return zuzuviz::gdi::HandleOf<HPEN>(table->Add(zuzuviz::gdi::Object{pen}));
}

BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
    using zuzuviz::gdi::InRange;
    if (!InRange(x) || !InRange(y)) return FALSE;
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr) return FALSE;
    if (previous != nullptr) *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
    using namespace zuzuviz::gdi;
    if (!InRange(x) || !InRange(y)) return FALSE;
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr) return FALSE;
    const Pen& pen = table->PenOf(*dc);
    if (pen.style != PS_NULL) {
        // A pen of width 0 draws one pixel wide; a negative width counts as its size.
        const std::int64_t width =
            std::min<std::int64_t>(std::max<std::int64_t>(1, std::llabs(std::int64_t{pen.width})), kCoordinateLimit);
        const Stroke stroke{
            &table->TargetOf(*dc), {BlueOf(pen.color), GreenOf(pen.color), RedOf(pen.color)}, width, width / 2};
        DrawLine(stroke, dc->position.x, dc->position.y, x, y);
    }
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC handle, LPPOINT position) {
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    if (dc == nullptr || position == nullptr) return FALSE;
    *position = dc->position;
    return TRUE;
}

}  // extern "C"
