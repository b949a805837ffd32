// Rows of a TIFF file's own samples (as libtiff decodes a strip or tile:
// 1-, 2- and 4-bit samples packed most significant bits first, 8 bits, or
// 16 bits host-endian) stored into pictures: each used sample into its
// channel, palette indices through the colour map, low-depth grey scaled
// to 8 bits.
#ifndef ZUZUVIZ_CODECS_TIFF_SAMPLE_ROWS_H
#define ZUZUVIZ_CODECS_TIFF_SAMPLE_ROWS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/picture.h"
#include "codecs/tiff_directory.h"

namespace zuzuviz::codecs {

// Where one of the file's samples goes; samples without a picture are
// left out.
struct SampleDestination {
    Picture* picture = nullptr;
    unsigned channel = 0;
};

class TiffSampleRows {
  public:
    // `destinations` has one entry for each of the file's samples a pixel;
    // the pictures are allocated at the layout's size, at 8 bits for
    // samples of 8 bits or fewer and 16 bits for 16-bit ones.  A palette
    // or low-depth grey file stores into the picture of its one sample.
    TiffSampleRows(const TiffLayout& layout, std::vector<SampleDestination> destinations);

    // Stores `count` pixels, from column x of row y: the samples of every
    // plane for contiguous files, of plane `plane` alone for separate ones.
    // The caller keeps x + count within the width and y within the height.
    void Store(const std::uint8_t* samples, std::uint32_t x, std::uint32_t count, std::uint32_t y, std::uint16_t plane);

    // Where a whole row y of `rowBytes` bytes of the file's samples lies in
    // the picture as it is, so that a piece can be decoded straight there;
    // null when the samples must go through Store.
    std::uint8_t* StoredRow(std::uint32_t y, std::size_t rowBytes) const;

  private:
    struct Used {
        unsigned sample;
        Picture* picture;
        unsigned channel;
    };

    template <typename Sample>
    void StoreInterleaved(const std::uint8_t* samples, std::uint32_t x, std::uint32_t count, std::uint32_t y);
    template <typename Sample>
    void StorePlane(const std::uint8_t* samples, const Used& used, std::uint32_t x, std::uint32_t count,
                    std::uint32_t y);
    void StorePacked(const std::uint8_t* samples, std::uint32_t x, std::uint32_t count, std::uint32_t y);

    const TiffLayout& layout_;
    std::vector<SampleDestination> destinations_;
    std::vector<Used> used_;
    bool direct_ = false;  // the one picture holds the file's samples in their order
};

}  // namespace zuzuviz::codecs

#endif
