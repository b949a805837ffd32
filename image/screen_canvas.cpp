#include "image/screen_canvas.h"

#include "dib/device_bridge.h"

namespace zuzuviz {

ScreenCanvas::~ScreenCanvas() { Release(); }

bool ScreenCanvas::Open(int stretchMode, bool resetBrushOrigin, std::int32_t width, std::int32_t height) {
    screen_ = GetDC(nullptr);
    if (screen_ == nullptr) return false;
    memory_ = CreateCompatibleDC(screen_);
    if (memory_ == nullptr) {
        Release();
        return false;
    }
    SetStretchBltMode(memory_, stretchMode);
    if (resetBrushOrigin) SetBrushOrgEx(memory_, 0, 0, nullptr);
    // Compatible with the screen, not with the memory context, so that the
    // bitmap has the screen's colour format.
    bitmap_ = CreateCompatibleBitmap(screen_, width, height);
    width_ = width;
    height_ = height;
    if (bitmap_ != nullptr) replaced_ = SelectObject(memory_, bitmap_);
    if (replaced_ == nullptr) {
        Release();
        return false;
    }
    return true;
}

HGLOBAL ScreenCanvas::StretchAndCapture(HGLOBAL picture, std::int32_t pictureWidth, std::int32_t pictureHeight) {
    BlitDIB(memory_, 0, 0, width_, height_, picture, nullptr, 0, 0, pictureWidth, pictureHeight, SRCCOPY,
            DIB_RGB_COLORS);
    // Captured while the bitmap is still selected into the memory context.
    return CaptureBitmapAsDIB(bitmap_, BI_RGB, 24, nullptr, DIB_RGB_COLORS);
}

void ScreenCanvas::Release() {
    // A bitmap that cannot be selected out is let go of by deleting its
    // context first.
    const bool deselected = replaced_ == nullptr || SelectObject(memory_, replaced_) != nullptr;
    if (bitmap_ != nullptr && deselected) DeleteObject(bitmap_);
    if (memory_ != nullptr) DeleteDC(memory_);
    if (bitmap_ != nullptr && !deselected) DeleteObject(bitmap_);
    if (screen_ != nullptr) ReleaseDC(nullptr, screen_);
    screen_ = nullptr;
    memory_ = nullptr;
    bitmap_ = nullptr;
    replaced_ = nullptr;
}

}  // namespace zuzuviz
