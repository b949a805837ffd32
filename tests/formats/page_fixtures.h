// Files written straight through each format's own library, not through
// the encoders under test: GIF frames with their disposal and tables,
// JPEG XL animations and orientations, HEIF collections and turns.  Each
// file is kept as a seed of its fuzz target.
#ifndef ZUZUVIZ_TESTS_FORMATS_PAGE_FIXTURES_H
#define ZUZUVIZ_TESTS_FORMATS_PAGE_FIXTURES_H

#include <gif_lib.h>
#include <jxl/codestream_header.h>
#include <libheif/heif.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/picture.h"

namespace zuzuviz::testing {

struct GifFrame {
    int left = 0, top = 0, width = 4, height = 3;
    int disposal = DISPOSAL_UNSPECIFIED;
    int transparent = NO_TRANSPARENT_COLOR;
    bool interlace = false;
    std::vector<std::uint8_t> indices;  // rows top-down as shown (reordered for interlacing)
    std::vector<GifColorType> localColours;
};

// Red, green, blue, white: the global table GifBytes gives files by default.
extern const std::vector<GifColorType> kGifColours;

// A GIF of a `width` x `height` screen and these frames, each with its
// graphic control block; without `trailer` the file ends before its last
// byte.
std::vector<std::uint8_t> GifBytes(int width, int height, const std::vector<GifFrame>& frames, bool trailer = true,
                                   const std::vector<GifColorType>& colours = kGifColours);

// Frames of 8-bit RGB with an orientation, an animation when there is
// more than one.
std::vector<std::uint8_t> LibjxlFile(const std::vector<const codecs::Picture*>& frames, JxlOrientation orientation);

// Each 8-bit RGB picture an image, `primary` the primary one, the first
// turned by `orientation`.  libheif's own conversion from RGB rounds: its
// samples come back within 1.
std::vector<std::uint8_t> LibheifFile(const std::vector<const codecs::Picture*>& pictures, heif_orientation orientation,
                                      std::size_t primary, const std::vector<std::uint8_t>& exif = {});

}  // namespace zuzuviz::testing

#endif
