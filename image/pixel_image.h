// PixelImage: how the tone code finds rows and colour channels without
// knowing how an image is stored.  The defaults answer as an image without
// pixels would.
//
// A walker calls BeginAccess (and touches nothing if it answers 0), reads
// the width, height and bytes per pixel, then GetChannelOffsets, then
// GetRow for each row it visits (skipping null rows), and EndAccess once.
#ifndef ZUZUVIZ_IMAGE_PIXEL_IMAGE_H
#define ZUZUVIZ_IMAGE_PIXEL_IMAGE_H

#include <cstdint>

namespace zuzuviz {

class PixelImage {
  public:
    PixelImage() = default;
    PixelImage(const PixelImage&) = default;
    PixelImage& operator=(const PixelImage&) = default;

    virtual ~PixelImage();
    virtual void EndAccess();
    virtual int BeginAccess();
    // Byte offsets of red, green and blue within a pixel, and of a fourth byte.
    virtual void GetChannelOffsets(std::int16_t* red, std::int16_t* green, std::int16_t* blue, std::int16_t* fourth);
    virtual std::int16_t GetBytesPerPixel();
    virtual std::uint8_t* GetBits();
    virtual std::uint32_t GetRowStride();
    virtual std::int32_t GetHeight();
    virtual std::int32_t GetWidth();
    // The start of a stored row.  This default answers the start of row 0
    // for any row it cannot place.
    virtual std::uint8_t* GetRow(std::int32_t row);
};

}  // namespace zuzuviz

#endif
