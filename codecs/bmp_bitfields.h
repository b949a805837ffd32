// 16- and 32-bit BMP pixels whose channels lie under bit masks: each
// field of k bits is scaled exactly to the picture's samples, a value v
// becoming round(v x 255 / (2^k - 1)).  Fields of more than 8 bits give a
// 16-bit picture (round(v x 65535 / (2^k - 1))), so that no precision the
// file holds is lost; a channel without a mask reads as 0.
#ifndef ZUZUVIZ_CODECS_BMP_BITFIELDS_H
#define ZUZUVIZ_CODECS_BMP_BITFIELDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/bmp_file_layout.h"

namespace zuzuviz::codecs {

class BitFieldPixels {
  public:
    // For the masks of a BitFields layout; a 32-bit file's fourth byte is
    // read as alpha when the layout says it may be.
    explicit BitFieldPixels(const BmpLayout& layout);

    unsigned Channels() const { return channels_; }  // 3, or 4 with alpha
    unsigned BitsPerSample() const { return bitsPerSample_; }

    // Decodes `width` stored pixels into samples of the picture's type
    // (std::uint8_t at 8 bits, std::uint16_t at 16), Channels() a pixel.
    template <typename Sample>
    void DecodeRow(const std::uint8_t* in, std::uint32_t width, Sample* out) const;

  private:
    struct Field {
        unsigned shift = 0;
        std::uint32_t largest = 0;          // 2^k - 1; 0 for no field
        std::vector<std::uint16_t> scaled;  // by value, for fields of up to 16 bits
    };
    std::uint32_t Scale(const Field& field, std::uint32_t pixel) const;
    template <typename Sample, unsigned Bytes>
    void DecodeRowOf(const std::uint8_t* in, std::uint32_t width, Sample* out) const;

    Field fields_[4];
    bool tabled_ = true;  // every field looked up
    unsigned channels_ = 3;
    unsigned bitsPerSample_ = 8;
    unsigned bytesPerPixel_ = 4;
    std::uint32_t largestSample_ = 255;
};

}  // namespace zuzuviz::codecs

#endif
