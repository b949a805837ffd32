#include "codecs/bmp_pixel_format.h"

#include <limits>
#include <string>

namespace zuzuviz::codecs {
namespace {

constexpr std::uint32_t kMasks555[4] = {0x7C00u, 0x03E0u, 0x001Fu, 0};
constexpr std::uint32_t kMasks888[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};

DecodeResult Unsupported(std::string what) { return DecodeFailure(DecodeStatus::UnsupportedLayout, std::move(what)); }

DecodeResult Damaged(std::string what) { return DecodeFailure(DecodeStatus::Damaged, std::move(what)); }

void SetMasks(BmpLayout* layout, const std::uint32_t (&masks)[4]) {
    for (unsigned i = 0; i < 4; ++i) layout->masks[i] = masks[i];
}

constexpr std::uint32_t kV4HeaderBytes = 108;

DecodeResult Uncompressed(std::uint16_t bitCount, std::uint32_t headerBytes, BmpLayout* layout) {
    switch (bitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
            layout->encoding = BmpEncoding::Indexed;
            return DecodeResult();
        case 16:
            layout->encoding = BmpEncoding::BitFields;
            SetMasks(layout, kMasks555);
            return DecodeResult();
        case 24:
            layout->encoding = BmpEncoding::Bgr24;
            return DecodeResult();
        case 32:
            layout->encoding = BmpEncoding::BitFields;
            SetMasks(layout, kMasks888);
            layout->fourthByteAlpha = headerBytes < kV4HeaderBytes;
            return DecodeResult();
        case 64:
            return Unsupported("64-bit BMP");
        default:
            return Damaged(std::to_string(bitCount) + " bits per pixel");
    }
}

DecodeResult RunLength(std::uint16_t bitCount, std::uint16_t expected, BmpEncoding encoding, BmpLayout* layout) {
    if (bitCount != expected) {
        return Damaged("RLE" + std::to_string(expected) + " pixels of " + std::to_string(bitCount) + " bits");
    }
    layout->encoding = encoding;
    return DecodeResult();
}

// Whether the set bits of a non-zero mask are one run.
bool Contiguous(std::uint32_t mask) {
    while ((mask & 1u) == 0) mask >>= 1;
    return (mask & (mask + 1)) == 0;
}

}  // namespace

bool IsOs2Header(std::uint32_t headerBytes) {
    return headerBytes >= 16 && headerBytes <= 64 && headerBytes != 40 && headerBytes != 52 && headerBytes != 56;
}

DecodeResult ClassifyBmpPixels(std::uint32_t compression, std::uint16_t bitCount, std::uint32_t headerBytes,
                               BmpLayout* layout) {
    const bool os2 = IsOs2Header(headerBytes);
    switch (compression) {
        case kBmpRgb:
            return Uncompressed(bitCount, headerBytes, layout);
        case kBmpRle8:
            return RunLength(bitCount, 8, BmpEncoding::Rle8, layout);
        case kBmpRle4:
            return RunLength(bitCount, 4, BmpEncoding::Rle4, layout);
        case kBmpBitFields:
        case kBmpAlphaBitFields:
            if (os2 && compression == kBmpBitFields) return Unsupported("OS/2 BMP with Huffman-coded pixels");
            if (bitCount != 16 && bitCount != 32) {
                return Unsupported("bit-field masks at " + std::to_string(bitCount) + " bits per pixel");
            }
            layout->encoding = BmpEncoding::BitFields;
            return DecodeResult();
        case kBmpJpeg:
            if (os2) return Unsupported("OS/2 BMP with RLE24 pixels");
            layout->encoding = BmpEncoding::Jpeg;
            return DecodeResult();
        case kBmpPng:
            layout->encoding = BmpEncoding::Png;
            return DecodeResult();
        default:
            break;
    }
    if (compression >= kBmpCmyk && compression <= kBmpCmykRle4) return Unsupported("CMYK BMP");
    return Unsupported("BMP compression " + std::to_string(compression));
}

DecodeResult CheckBmpMasks(BmpLayout* layout) {
    const std::uint32_t pixelBits = layout->bitCount == 16 ? 0xFFFFu : std::numeric_limits<std::uint32_t>::max();
    for (std::uint32_t& mask : layout->masks) mask &= pixelBits;
    if (layout->masks[0] == 0 && layout->masks[1] == 0 && layout->masks[2] == 0) {
        const std::uint32_t alpha = layout->masks[3];
        SetMasks(layout, layout->bitCount == 16 ? kMasks555 : kMasks888);
        layout->masks[3] = alpha;
    }
    for (const std::uint32_t mask : layout->masks) {
        if (mask != 0 && !Contiguous(mask)) return Unsupported("a bit-field mask with gaps in it");
    }
    return DecodeResult();
}

std::string BmpPlanesFault(std::uint16_t planes) {
    if (planes == 1) return std::string();
    return std::to_string(planes) + " planes where a BMP has 1";
}

DecodeResult SizeBmpRows(BmpLayout* layout) {
    if (layout->encoding != BmpEncoding::Indexed && layout->encoding != BmpEncoding::Bgr24 &&
        layout->encoding != BmpEncoding::BitFields) {
        return DecodeResult();
    }
    // A row is at most (2^32 - 1) x 65535 bits: 64 bits hold it, but not
    // always times the rows.
    const std::uint64_t stride = (std::uint64_t{layout->bitCount} * layout->width + 31) / 32 * 4;
    if (stride != 0 && layout->rows > std::numeric_limits<std::uint64_t>::max() / stride) {
        return DecodeFailure(DecodeStatus::TooLarge, "the rows do not fit in memory");
    }
    const std::uint64_t total = stride * layout->rows;
    if (total > std::numeric_limits<std::size_t>::max()) {
        return DecodeFailure(DecodeStatus::TooLarge, "the rows do not fit in memory");
    }
    layout->rowStride = static_cast<std::size_t>(stride);
    layout->neededBytes = total;
    return DecodeResult();
}

}  // namespace zuzuviz::codecs
