// Drawing pictures onto canvases: filled rectangles, pictures laid over
// others (blended by their alpha), and the thumbnail a picture makes in a
// box of a given size.
#ifndef ZUZUVIZ_CODECS_PICTURE_COMPOSE_H
#define ZUZUVIZ_CODECS_PICTURE_COMPOSE_H

#include <cstdint>

#include "codecs/codec_status.h"
#include "codecs/picture.h"
#include "codecs/picture_resample.h"

namespace zuzuviz::codecs {

// An 8-bit colour, drawn at 16 bits as value x 257.
struct Rgb8 {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool IsGrey() const { return red == green && green == blue; }
};

// Fills the part of the rectangle that lies inside a canvas without alpha
// with the colour (a grey canvas takes its red).
void FillRectangle(Picture& canvas, const PictureRegion& rectangle, Rgb8 colour);

// Lays `source` over a canvas without alpha and of the same depth, its top
// left corner at (x, y): where it has alpha it is blended with what lies
// there (colour x alpha + below x (1 - alpha), rounded to nearest); grey
// is spread to colour on a colour canvas; what falls outside the canvas is
// left out.  UnsupportedLayout for another depth, a canvas with alpha, or
// colour onto grey.
DecodeResult LayOver(const Picture& source, std::uint32_t x, std::uint32_t y, Picture& canvas);

// Makes `flattened` the source laid over a background of one colour: the
// source's colour channels, no alpha, the same information.
DecodeResult FlattenOnto(const Picture& source, Rgb8 background, Picture& flattened);

enum class ThumbnailFit {
    Fit,      // scaled to fit inside the box, proportions kept, centred on the background
    Fill,     // scaled to cover the box, proportions kept, the overhang cropped evenly
    Stretch,  // scaled to the box exactly, proportions lost
};

struct ThumbnailSettings {
    std::uint32_t width = 0;  // the box, which is the thumbnail's size
    std::uint32_t height = 0;
    ThumbnailFit fit = ThumbnailFit::Fit;
    // A frame this wide around the picture, inside the box.
    std::uint32_t frameWidth = 0;
    Rgb8 frameColour;
    Rgb8 background{255, 255, 255};
};

// Makes `thumbnail` (another picture than `source`) the source scaled by
// area into the box, framed and laid over the background: opaque, at the
// source's depth, grey while the source, the background and the frame are
// grey, else colour.  The information goes along, with its alpha layouts
// made opaque.  UnsupportedLayout for an empty source or a frame that
// leaves no room for the picture.
DecodeResult MakeThumbnail(const Picture& source, const ThumbnailSettings& settings, Picture& thumbnail);

}  // namespace zuzuviz::codecs

#endif
