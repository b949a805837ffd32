// What a bitmap header's compression field says about the layout around
// the bits: colour masks between the header and the colour table, and
// whether the bits are sized by the picture's geometry.
//
// Masks in a block: a block with a 40-byte header that says BI_BITFIELDS
// (three masks: red, green, blue) or BI_ALPHABITFIELDS (four: then alpha)
// holds them as the first 4-byte entries after the header, counted in its
// biClrUsed; the colour table proper (biClrUsed - masks entries) follows
// them, and the bits follow the table, at biSize + 4 x biClrUsed as in
// every block.  A BMP file counts only the colour table in biClrUsed: the
// reader adds the masks to it and the writer takes them off again.
#ifndef ZUZUVIZ_DIB_BMP_COMPRESSION_H
#define ZUZUVIZ_DIB_BMP_COMPRESSION_H

#include <cstdint>

#include "platform/win32.h"

namespace zuzuviz {

// Not in every platform's headers.
constexpr DWORD kAlphaBitFields = 6;

// The 4-byte masks that follow a bitmap header of `headerBytes` in a BMP
// file; none after a longer header, which holds its masks itself.
inline std::uint32_t MasksAfterHeader(std::uint32_t headerBytes, DWORD compression) {
    if (headerBytes != sizeof(BITMAPINFOHEADER)) return 0;
    if (compression == BI_BITFIELDS) return 3;
    if (compression == kAlphaBitFields) return 4;
    return 0;
}

// The masks a block holds before its colour table: those of its header
// form, when its biClrUsed counts them.
inline std::uint32_t MasksInBlock(const BITMAPINFOHEADER& header) {
    const std::uint32_t masks = MasksAfterHeader(header.biSize, header.biCompression);
    return header.biClrUsed >= masks ? masks : 0;
}

// Uncompressed bits, whose length the geometry decides: stride x |height|.
// Anything else (run lengths, embedded JPEG or PNG, formats unknown) is as
// long as its data.
inline bool BitsSizedByGeometry(DWORD compression) {
    return compression == BI_RGB || compression == BI_BITFIELDS || compression == kAlphaBitFields;
}

}  // namespace zuzuviz

#endif
