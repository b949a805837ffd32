// Resizing pictures by area: each new pixel is the exact mean of the part
// of the old picture it covers, at 8 and 16 bits, every channel count.
#ifndef ZUZUVIZ_CODECS_PICTURE_RESAMPLE_H
#define ZUZUVIZ_CODECS_PICTURE_RESAMPLE_H

#include <cstdint>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A rectangle of a picture, x to the right and y down from the top left.
struct PictureRegion {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size of a width x height picture scaled, up or down, to fit the box
// with its proportions kept: one side is the box's, the other rounded to
// nearest and at least 1 (9 x 9 into 7 x 7 gives 7 x 7).  0 x 0 for an
// empty picture or box.
PictureSize FitInsideBox(std::uint32_t width, std::uint32_t height, std::uint32_t boxWidth, std::uint32_t boxHeight);

// The largest centred part of a width x height picture with the box's
// proportions, to scale onto the whole box (its other side rounded to
// nearest, at least 1).
PictureRegion CropToProportions(std::uint32_t width, std::uint32_t height, std::uint32_t boxWidth,
                                std::uint32_t boxHeight);

// Makes `resampled` (another picture than `source`) the region of `source`
// scaled to width x height.  Each new pixel covers an equal share of the
// region; its value is the mean of the old pixels under it, each weighted
// by how much of it is covered, and, in pictures with alpha, by its alpha
// too (so fully transparent pixels lend no colour; an area that is
// transparent throughout gets colour 0), rounded to nearest.  Enlarging
// follows the same rule.  The information goes along.  UnsupportedLayout
// for an empty region or one outside the picture, TooLarge when the exact
// sums could pass 64 bits, OutOfMemory when the buffers cannot be had.
DecodeResult ResampleRegion(const Picture& source, const PictureRegion& region, std::uint32_t width,
                            std::uint32_t height, Picture& resampled);

// The whole picture scaled to width x height.
DecodeResult ResamplePicture(const Picture& source, std::uint32_t width, std::uint32_t height, Picture& resampled);

}  // namespace zuzuviz::codecs

#endif
