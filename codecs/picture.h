// A picture as the tool works on it: a plain raster of 8- or 16-bit samples
// (1 grey, 2 grey + alpha, 3 RGB or 4 RGBA a pixel, interleaved in R, G, B,
// A order, rows top-down and packed without padding), and what the file it
// came from said about it, so that it can be written back in the layout it
// had.
#ifndef ZUZUVIZ_CODECS_PICTURE_H
#define ZUZUVIZ_CODECS_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/codec_status.h"

namespace zuzuviz::codecs {

// Raw is read only: camera files are never written.
enum class FileFormat { Bmp, Png, Jpeg, Tiff, Webp, Gif, Heif, Avif, Jxl, Raw };

// The layout of the samples in a file, whatever the bit depth.
enum class PixelLayout { Grey, GreyAlpha, Palette, Rgb, Rgba };

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool operator==(const PaletteEntry& other) const {
        return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
    }
};

// Pixels per metre across and down; 0 when the file did not say.
struct Resolution {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    bool known() const { return x != 0 && y != 0; }
};

// What the file said, beyond the samples.
struct PictureInfo {
    FileFormat sourceFormat = FileFormat::Png;
    PixelLayout layout = PixelLayout::Rgb;
    // Bits per sample in the file (1, 2, 4, 8 or 16); grey and palette
    // pictures are written back at a low depth when their values allow it.
    std::uint8_t bitDepth = 8;
    // Bits per pixel of a BMP source, so that a 32-bit file stays 32-bit.
    std::uint16_t bmpBitCount = 0;
    // Chroma subsampling of a JPEG source (a TurboJPEG TJSAMP value), or -1.
    int jpegSubsampling = -1;
    // The Compression tag of a TIFF source, or 0.
    std::uint16_t tiffCompression = 0;
    // Whether a WebP source was stored losslessly.
    bool webpLossless = false;
    // Whether a JPEG XL source kept its samples as they were (no XYB
    // colour transform), as its lossless files do.
    bool jxlLossless = false;
    std::vector<PaletteEntry> palette;
    std::vector<std::uint8_t> iccProfile;
    std::string iccName;
    // EXIF data from its TIFF header on ("II*\0" or "MM\0*").
    std::vector<std::uint8_t> exif;
    Resolution resolution;
    // What a decoder says about how it read the file (a colour conversion,
    // say), for the user.
    std::vector<std::string> notes;
    // What was wrong with a damaged file that was decoded all the same
    // (DecodeOptions::acceptDamaged), one entry a fault.
    std::vector<std::string> damage;
    // The alpha channel only marks pixels the file left out (an RLE
    // delta, an early end): a format without alpha shows them in their
    // colour instead of laying them onto a background.
    bool alphaMarksSkippedPixels = false;
};

// The samples and the file's information.  The picture owns one buffer,
// which it keeps from one Allocate to the next while it is large enough:
// a worker that reuses one Picture pays for no fresh pages.  Moving a
// picture moves its buffer; copies are made with CopyPicture.
class Picture {
  public:
    Picture() = default;
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() = default;

    // Makes the picture width x height with `channels` (1 to 4) samples of
    // `bitsPerSample` (8 or 16) a pixel.  The samples are not cleared: the
    // caller writes every one (a reused buffer holds the last picture's).
    // A buffer that is large enough is kept, bytes and all, so a picture can
    // be narrowed in place; a larger one is taken from the heap, which backs
    // it with memory only as its pages are written.  TooLarge when a side
    // passes INT32_MAX or the size does not fit in memory's arithmetic,
    // OutOfMemory when the buffer cannot be had; both leave the picture
    // without pixels.  `info` is not touched.
    DecodeResult Allocate(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bitsPerSample);
    // Like Allocate, for decoders of files that may end long before their
    // last row: the buffer is only sure to hold the rows it already had
    // room for, and ReserveRows(n) must be called before row n - 1 is
    // written.  Memory then follows the rows that arrive, not the header.
    DecodeResult AllocateByRows(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bitsPerSample);
    // Room for the first `rows` rows (at most Height()), the buffer grown
    // by doubling so that a picture read row by row is copied only a few
    // times.  OutOfMemory leaves the picture as it was.
    DecodeResult ReserveRows(std::uint32_t rows);
    // No pixels any more; the buffer is kept for the next Allocate.
    void Clear();
    // Gives the buffer back to the heap.
    void ReleaseBuffer();
    // Exchanges the samples, sizes and buffers of two pictures, not their
    // information.
    void SwapPixels(Picture& other) noexcept;

    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }
    unsigned Channels() const { return channels_; }
    unsigned BitsPerSample() const { return bitsPerSample_; }
    unsigned BytesPerSample() const { return bitsPerSample_ / 8u; }
    unsigned BytesPerPixel() const { return channels_ * BytesPerSample(); }
    // 1 for grey and grey + alpha, 3 for RGB and RGBA.
    unsigned ColourChannels() const { return channels_ >= 3 ? 3u : 1u; }
    bool HasAlpha() const { return channels_ == 2 || channels_ == 4; }
    // The largest sample value: 255 or 65535.
    std::uint32_t MaxSample() const { return bitsPerSample_ == 16 ? 65535u : 255u; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Bytes from the start of one row to the next: exactly the row's samples.
    std::size_t Stride() const { return stride_; }
    std::size_t ByteCount() const { return stride_ * height_; }
    std::size_t Capacity() const { return capacity_; }

    // Every row when the picture came from Allocate, or when ReserveRows
    // made room for them all.
    std::uint8_t* Data() { return buffer_.get(); }
    const std::uint8_t* Data() const { return buffer_.get(); }
    // Row y, 0 at the top; y must be below Height().
    std::uint8_t* Row(std::uint32_t y) { return buffer_.get() + y * stride_; }
    const std::uint8_t* Row(std::uint32_t y) const { return buffer_.get() + y * stride_; }
    // The same row as native-endian 16-bit samples, for 16-bit pictures.
    std::uint16_t* Row16(std::uint32_t y) { return reinterpret_cast<std::uint16_t*>(Row(y)); }
    const std::uint16_t* Row16(std::uint32_t y) const { return reinterpret_cast<const std::uint16_t*>(Row(y)); }

    PictureInfo info;

  private:
    // Clears the picture, then takes on the shape when its bytes can be
    // counted; `bytes` gets that count.
    DecodeResult TakeShape(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bitsPerSample,
                           std::size_t* bytes);

    struct BufferDeleter {
        void operator()(std::uint8_t* buffer) const;
    };

    std::unique_ptr<std::uint8_t, BufferDeleter> buffer_;
    std::size_t capacity_ = 0;
    std::size_t stride_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint8_t channels_ = 0;
    std::uint8_t bitsPerSample_ = 8;
};

// The bytes a width x height picture of that format needs, or false when
// a side passes INT32_MAX, the format is not one of 1-4 channels at 8 or
// 16 bits, or the product does not fit in size_t.
bool PictureBytes(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bitsPerSample,
                  std::size_t* bytes);

// Makes `copy` hold the same samples and information as `source`.
DecodeResult CopyPicture(const Picture& source, Picture& copy);

// Whether every pixel has equal red, green and blue samples (always so for
// grey pictures).
bool IsGreyPicture(const Picture& picture);

}  // namespace zuzuviz::codecs

#endif
