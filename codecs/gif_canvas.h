// The logical screen of an animated GIF as a viewer keeps it from frame to
// frame: each frame drawn over what the ones before left, then disposed of
// (left, cleared to transparent, or the screen put back as it was before).
#ifndef ZUZUVIZ_CODECS_GIF_CANVAS_H
#define ZUZUVIZ_CODECS_GIF_CANVAS_H

#include <cstdint>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// A frame's place on the screen; it may reach past the screen's edges,
// where it is cut off.
struct GifFrameRect {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What a frame's graphic control extension says.
struct GifFrameControl {
    int disposal = 0;      // 0 and 1 leave it, 2 clears it, 3 restores what was there
    int transparent = -1;  // the transparent index, or -1
};

class GifCanvas {
  public:
    // Makes `screen` a width x height RGBA picture of `clear` (alpha 0).
    DecodeResult Start(Picture& screen, std::uint32_t width, std::uint32_t height, PaletteEntry clear);

    // Before a frame is drawn: keeps what lies under it when its disposal
    // will restore it.  OutOfMemory leaves nothing kept.
    DecodeResult BeginFrame(const GifFrameRect& rect, const GifFrameControl& control);
    // Draws row `y` of the frame (0 at the frame's top) from its colour
    // indices; `colours` entries of `table`.  False when an index passes
    // the table (the pixel is drawn opaque black then).
    bool DrawRow(std::uint32_t y, const std::uint8_t* indices, const PaletteEntry* table, unsigned colours);
    // After the frame, when another follows it: disposes of it.
    void EndFrame();

  private:
    Picture* screen_ = nullptr;
    PaletteEntry clear_;
    GifFrameRect rect_;
    GifFrameControl control_;
    std::vector<std::uint8_t> saved_;  // the pixels under the frame, rows of its clipped width
    std::uint32_t clippedWidth_ = 0;
    std::uint32_t clippedHeight_ = 0;
};

}  // namespace zuzuviz::codecs

#endif
