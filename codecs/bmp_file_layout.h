// Where everything lies in a BMP file's bytes, read from its headers in
// one place before a pixel is decoded: the form of its bitmap header
// (OS/2 1.x core, OS/2 2.x of 16 to 64 bytes, Windows of 40, 52, 56, 108,
// 124 or more), how its pixels are encoded, its colour masks and colour
// table, and where its bits start and end.  Every field is outside input;
// each fault gets its own words, in an order that gives the true reason:
// the header's own size first, then what the layout is (unsupported ones
// say so), then whether the file holds what the header promises.
#ifndef ZUZUVIZ_CODECS_BMP_FILE_LAYOUT_H
#define ZUZUVIZ_CODECS_BMP_FILE_LAYOUT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/codec_status.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

enum class BmpEncoding {
    Indexed,    // 1, 2, 4 or 8 bits of colour-table index a pixel
    Bgr24,      // blue, green, red bytes
    BitFields,  // 16 or 32 bits a pixel, each channel under its mask
    Rle8,
    Rle4,
    Jpeg,  // a whole JPEG file as the bits
    Png,   // a whole PNG file as the bits
};

struct BmpLayout {
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    bool topDown = false;
    std::uint16_t bitCount = 0;
    BmpEncoding encoding = BmpEncoding::Bgr24;
    // BitFields: the red, green, blue and alpha masks (0: no such channel).
    std::uint32_t masks[4] = {0, 0, 0, 0};
    // A 32-bit file without masks: its fourth byte is alpha unless it is 0
    // in every pixel, as ImageMagick reads it.
    bool fourthByteAlpha = false;
    // The colour table as the file holds it (opaque entries): at most
    // 2^bitCount entries for indexed and run-length pictures, empty for
    // the others.
    std::vector<PaletteEntry> palette;
    // The bits, and how many bytes of them the file holds up to its end.
    const std::uint8_t* bits = nullptr;
    std::size_t bitsBytes = 0;
    // Indexed, Bgr24, BitFields: the bytes of one stored row, padded to
    // 4 bytes, and of all rows.
    std::size_t rowStride = 0;
    std::uint64_t neededBytes = 0;
    Resolution resolution;
    // What the header gets wrong without hiding the pixels (planes other
    // than 1, a colour table larger than the room the file gives it): the
    // file is damaged, and its pixels are read only when that is accepted.
    std::vector<std::string> headerFaults;
};

// Reads the layout of the BMP file `data` (with or without its 14-byte
// file header).  `layout->bits` points into `data`.  Damaged for a header
// that contradicts itself or the file (with what is wrong), Unsupported
// for a layout that is read nowhere here, NoPixels for a side of 0.  The
// bits themselves are not looked at: a file that ends before its last row
// is the decoder's to judge.
DecodeResult ReadBmpLayout(const std::uint8_t* data, std::size_t size, BmpLayout* layout);

}  // namespace zuzuviz::codecs

#endif
