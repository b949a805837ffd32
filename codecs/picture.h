// A picture as the tool works on it: a 24-bit bottom-up DIBImage for the
// library's operations, plus what the 24-bit form cannot hold (alpha, the
// grey or palette layout it came in, its colour profile and EXIF data), so
// that it can be written back in the layout it had.
#ifndef ZUZUVIZ_CODECS_PICTURE_H
#define ZUZUVIZ_CODECS_PICTURE_H

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "image/dib_image.h"

namespace zuzuviz::codecs {

enum class FileFormat { Bmp, Png, Jpeg };

// The layout of the samples in a file, whatever the bit depth.
enum class PixelLayout { Grey, GreyAlpha, Palette, Rgb, Rgba };

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool operator==(const PaletteEntry& other) const {
        return red == other.red && green == other.green && blue == other.blue &&
               alpha == other.alpha;
    }
};

struct PictureExtras {
    FileFormat sourceFormat = FileFormat::Png;
    PixelLayout layout = PixelLayout::Rgb;
    // Bits per sample in the source (1, 2, 4 or 8); grey and palette
    // pictures are written back at this depth when their values allow it.
    std::uint8_t bitDepth = 8;
    // Bits per pixel of a BMP source, so that a 32-bit file stays 32-bit.
    std::uint16_t bmpBitCount = 0;
    // Chroma subsampling of a JPEG source (a TurboJPEG TJSAMP value), or -1.
    int jpegSubsampling = -1;
    std::vector<PaletteEntry> palette;
    // One byte per pixel, rows in the DIB's order (bottom row first); empty
    // when the picture has no alpha.
    std::vector<std::uint8_t> alpha;
    std::vector<std::uint8_t> iccProfile;
    std::string iccName;
    // EXIF data from its TIFF header on ("II*\0" or "MM\0*").
    std::vector<std::uint8_t> exif;
};

// The pixels and what comes with them.  The block is owned as any
// DIBImage owns one; derived classes add the encoders.
class Picture : public DIBImage {
public:
    PictureExtras extras;

    // The format library's words for the last kEncodeFailed of an encoder.
    const std::string& LastError() const { return lastError_; }

protected:
    std::string lastError_;
};

// Moves the block (with its one lock) and the extras from one picture to
// another, which releases what it held; `from` is left empty.
void TransferPicture(Picture& from, Picture& to);

// Makes `image` a blank 24-bit picture of that size: TooLarge when it
// cannot be one block (2 GiB - 1 at most), OutOfMemory when the block
// cannot be had.
DecodeResult AllocatePixels(DIBImage& image, std::uint32_t width, std::uint32_t height);

// Makes `copy` a picture of its own with the same pixels and extras.
DecodeResult ClonePicture(Picture& source, Picture& copy);

// Whether every pixel of the 24-bit image has red = green = blue.
bool IsGreyImage(DIBImage& image);

// A 24-bit image holding `plane` (one byte a pixel, DIB row order) in all
// three channels, so that the library's geometry operations can move it as
// they move the picture; and back.
bool PlaneToImage(const std::vector<std::uint8_t>& plane, std::int32_t width,
                  std::int32_t height, DIBImage& image);
bool ImageToPlane(DIBImage& image, std::vector<std::uint8_t>& plane);

}  // namespace zuzuviz::codecs

#endif
