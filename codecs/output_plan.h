// How a picture is laid out when it is written: the layout it came in, as
// far as the picture as it is now and the target format allow.
#ifndef ZUZUVIZ_CODECS_OUTPUT_PLAN_H
#define ZUZUVIZ_CODECS_OUTPUT_PLAN_H

#include <cstdint>
#include <vector>

#include "codecs/picture.h"

namespace zuzuviz::codecs {

// What a target format can hold besides 8-bit RGB and grey.
struct FormatCapabilities {
    bool alpha = true;
    bool palette = true;
    bool paletteAlpha = true;  // transparency per palette entry
    bool lowBitDepths = true;  // 1, 2 and 4 bits per sample
    bool sixteenBit = true;    // 16 bits per sample
};

struct OutputPlan {
    PixelLayout layout = PixelLayout::Rgb;
    std::uint8_t bitDepth = 8;          // bits per sample: 1, 2, 4, 8 or 16
    std::vector<PaletteEntry> palette;  // Palette only
    std::vector<std::uint8_t> indices;  // Palette only: one a pixel, top row first
};

// Grey stays grey while every pixel is grey (a grey raster always is); a
// palette stays a palette while the picture's colours fit in 256 entries
// (the source's own palette when it still holds them all); alpha stays
// where the format has room; 16 bits stay 16 where the format has them
// (an encoder for 8-bit formats reduces the picture before it plans).
// Everything else is written as RGB, or RGBA with alpha.
OutputPlan PlanOutput(const Picture& picture, const FormatCapabilities& capabilities);

}  // namespace zuzuviz::codecs

#endif
