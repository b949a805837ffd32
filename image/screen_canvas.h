// A device bitmap in the screen's colour format, selected into a memory
// context of its own, through which a picture is stretched by the display
// and read back as a new packed DIB.
#ifndef ZUZUVIZ_IMAGE_SCREEN_CANVAS_H
#define ZUZUVIZ_IMAGE_SCREEN_CANVAS_H

#include <cstdint>

#include "platform/win32.h"

namespace zuzuviz {

class ScreenCanvas {
  public:
    ScreenCanvas() = default;
    // Selects the bitmap out of the memory context, deletes it, deletes the
    // memory context and gives the screen's context back, in that order.
    ~ScreenCanvas();
    ScreenCanvas(const ScreenCanvas&) = delete;
    ScreenCanvas& operator=(const ScreenCanvas&) = delete;

    // Borrows the screen's context, makes a memory context that stretches
    // by `stretchMode` (with its brush origin at (0, 0) when asked), and a
    // width x height bitmap made compatible with the screen and selected
    // into the memory context.  False, with all of it released, on failure.
    bool Open(int stretchMode, bool resetBrushOrigin, std::int32_t width, std::int32_t height);

    // Stretches the whole of `picture` onto the whole bitmap, then captures
    // the bitmap as a new, unlocked 24-bit packed DIB that the caller owns;
    // null when the capture fails.  What the stretch answered is not looked
    // at: the bitmap is captured whatever it holds.
    HGLOBAL StretchAndCapture(HGLOBAL picture, std::int32_t pictureWidth, std::int32_t pictureHeight);

  private:
    void Release();

    HDC screen_ = nullptr;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ replaced_ = nullptr;  // what the bitmap replaced in the memory context
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

}  // namespace zuzuviz

#endif
