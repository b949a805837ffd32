// DIBImage: a PixelImage over one packed DIB held in movable global memory.
//
// Ownership: a held block belongs to the image, which keeps exactly one lock
// on it; Free (and so every attach, Create, LoadFromFile, every operation
// that replaces the block, and the destructor) unlocks it once and frees it.
// Detach hands the block back with that lock still on it.
//
// Every operation is virtual and called through the table, also from inside
// the class, so a derived class that replaces one changes what the others
// see.  The image caches nothing: every accessor reads the header afresh.
#ifndef ZUZUVIZ_IMAGE_DIB_IMAGE_H
#define ZUZUVIZ_IMAGE_DIB_IMAGE_H

#include <cstddef>
#include <cstdint>

#include "image/pixel_image.h"
#include "platform/win32.h"

namespace zuzuviz {

struct PackedDibLayout;

class DIBImage : public PixelImage {
  public:
    DIBImage() = default;
    ~DIBImage() override;
    // An image owns its block: it is not copied (CopyFrom makes a copy).
    DIBImage(const DIBImage&) = delete;
    DIBImage& operator=(const DIBImage&) = delete;

    // Pixel view: 3 bytes per pixel, blue-green-red.  BeginAccess answers 0
    // for a held block that cannot be walked safely that way: not 24 bits
    // per pixel, or rows that run past the end of its global block.
    int BeginAccess() override;
    void GetChannelOffsets(std::int16_t* red, std::int16_t* green, std::int16_t* blue, std::int16_t* fourth) override;
    std::int16_t GetBytesPerPixel() override;
    std::uint8_t* GetBits() override;
    std::uint32_t GetRowStride() override;
    std::int32_t GetHeight() override;
    std::int32_t GetWidth() override;
    // Null outside 0 .. height - 1, and so for every row of a top-down block.
    std::uint8_t* GetRow(std::int32_t row) override;

    // A blank image; IsValid tells whether it was made.
    virtual void Create(std::int32_t width, std::int32_t height, std::uint16_t bitCount);
    virtual int IsValid();
    virtual HGLOBAL GetHandle();
    virtual int SaveToFile(const char* fileName);
    // The held block's address, as its header.  Not checked against the
    // block's length: the image is handed over by this address too.
    virtual BITMAPINFOHEADER* GetHeader();
    // 0 when written, -1 when the file cannot be created or written, else
    // the encoder's own code.
    virtual int SaveEncodedToFile(const char* fileName, std::int32_t option1, std::int32_t option2,
                                  std::int32_t option3);
    // A derived encoder leaves a malloc'd buffer in *buffer and its length in
    // *size, and returns 0; the caller frees a non-null buffer whatever the
    // result.  This class has no encoder and answers -1.
    virtual int EncodeToMemory(std::uint8_t** buffer, std::uint32_t* size, std::int32_t option1, std::int32_t option2,
                               std::int32_t option3);
    virtual int GetBitCount();
    virtual int Resample(std::int32_t width, std::int32_t height, int keepAspect);
    virtual int FlipVertical();
    virtual int Rotate(std::int32_t angle);
    virtual int Invert();
    virtual int CopyFrom(DIBImage* source, std::int32_t width, std::int32_t height, int keepAspect);
    virtual int Draw(HDC dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::int32_t frameWidth, COLORREF frameColor, int center, int fit, std::int32_t srcX,
                     std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight, int stretch);
    virtual int LoadFromFile(const char* fileName);
    virtual int Detach();
    // Takes over the block and locks it; a failed lock leaves the handle
    // with the caller.
    virtual int AttachHandle(HGLOBAL handle);
    // Takes over a block by its locked address, counting on that lock.
    virtual int AttachPointer(void* pointer);
    virtual void Free();

  protected:
    // The locked address of the held block, which is also its header.
    unsigned char* block_ = nullptr;

    // The held block's header, or null when the image is empty or its block
    // is too short for a 40-byte header.  Every operation that reads the
    // header asks here first, and answers as for an empty image on null.
    const BITMAPINFOHEADER* HeldHeader() const;
    // Whether the held block has room for every byte `layout` places, as far
    // as can be known: a block that is no global block is taken on trust.
    bool HeldBlockHolds(const PackedDibLayout& layout) const;
    // The held block's size, or SIZE_MAX when it is no global block.
    std::size_t HeldBlockBytes() const;
};

}  // namespace zuzuviz

#endif
