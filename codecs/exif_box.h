// EXIF data as HEIF items and JPEG XL boxes hold it: a 4-byte big-endian
// offset to the TIFF header, then the data.
#ifndef ZUZUVIZ_CODECS_EXIF_BOX_H
#define ZUZUVIZ_CODECS_EXIF_BOX_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zuzuviz::codecs {

// The data from its TIFF header on; empty when the offset passes the box
// or no TIFF header stands there.
std::vector<std::uint8_t> ExifFromBox(const std::uint8_t* box, std::size_t size);

// The box of EXIF data that starts with its TIFF header (offset 0).
std::vector<std::uint8_t> ExifBox(const std::vector<std::uint8_t>& exif);

}  // namespace zuzuviz::codecs

#endif
