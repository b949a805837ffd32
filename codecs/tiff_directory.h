// What one TIFF directory (a page) says about its pixels, checked before a
// byte of them is read: which layouts the tool reads, how, and into which
// picture.
#ifndef ZUZUVIZ_CODECS_TIFF_DIRECTORY_H
#define ZUZUVIZ_CODECS_TIFF_DIRECTORY_H

#include <tiffio.h>

#include <cstdint>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// How the pixels are read.
enum class TiffRoad {
    Samples,    // strips or tiles of grey, palette or RGB samples, stored as they are
    Cmyk,       // strips or tiles of CMYK samples, converted to RGB afterwards
    RgbaImage,  // libtiff's own RGBA reader, at 8 bits: YCbCr outside JPEG, CIE L*a*b*, old JPEG
};

enum class TiffAlpha { None, Straight, Premultiplied };

// The most samples a pixel the tool reads: colour, alpha and a dozen more
// it leaves out.
constexpr std::uint16_t kTiffMostSamples = 16;

struct TiffLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerSample = 1;
    std::uint16_t samplesPerPixel = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    bool separatePlanes = false;
    bool tiled = false;
    std::uint32_t tileWidth = 0;  // tiled files
    std::uint32_t tileHeight = 0;
    std::uint32_t rowsPerStrip = 0;  // striped files

    TiffRoad road = TiffRoad::Samples;
    unsigned colourSamples = 1;         // 1 grey or palette index, 3 RGB, 4 CMYK
    TiffAlpha alpha = TiffAlpha::None;  // in the sample right after the colour ones
    bool minIsWhite = false;
    std::vector<PaletteEntry> palette;  // PHOTOMETRIC_PALETTE: 2^bitsPerSample entries

    // The picture the pixels become.
    PixelLayout layout = PixelLayout::Grey;
    unsigned channels = 1;
    unsigned pictureBits = 8;
};

// Reads and checks the current directory.  UnsupportedLayout, with what it
// is, for layouts the tool does not read; Damaged for fields that contradict
// each other.  A JPEG-compressed YCbCr directory is set to give RGB.
DecodeResult ReadTiffLayout(TIFF* tiff, TiffLayout& layout);

}  // namespace zuzuviz::codecs

#endif
