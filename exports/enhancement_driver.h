// The road every export runs: wrap the caller's block, count its
// histogram, run one operation, let go of the block without freeing it.
#ifndef ZUZUVIZ_EXPORTS_ENHANCEMENT_DRIVER_H
#define ZUZUVIZ_EXPORTS_ENHANCEMENT_DRIVER_H

#include <zuzuviz/zuzuviz.h>

#include <cstdint>

#include "image/pixel_image.h"
#include "tone/tone_levels.h"

namespace zuzuviz {

// One operation on a counted image.  `argument` is wide enough for an
// address: the level for the stretches (its low 16 bits), the address of
// the red, green, blue midtone triple for the midtone placement.
using EnhanceOperation = EnhanceResult (*)(PixelImage& image, ToneLevels& levels, std::uintptr_t argument);

EnhanceResult DoEnhance(PixelImage& image, ToneLevels& levels, std::uintptr_t argument);
EnhanceResult DoColorEnhance(PixelImage& image, ToneLevels& levels, std::uintptr_t argument);
EnhanceResult DoAdjustMidtones(PixelImage& image, ToneLevels& levels, std::uintptr_t argument);

// Checks in this order: null handle, lock, histogram, then the operation's
// own.  The block stays the caller's; after every result but ZR_BadImage
// it carries one lock more than before.
EnhanceResult RunEnhancement(HGLOBAL handle, EnhanceOperation operation, std::uintptr_t argument);

// The number of pixels a stretch clips at each end: level x 0.001 first,
// then times the pixel total, in double precision, truncated.
std::int32_t ClipCount(std::uint32_t pixelTotal, std::uint16_t level);

}  // namespace zuzuviz

#endif
