#include "codecs/bmp_layouts.h"

#include <cstring>
#include <string>

#include "codecs/bmp_codec.h"
#include "codecs/bmp_pixel_format.h"
#include "codecs/output_plan.h"
#include "codecs/picture_depth.h"
#include "dib/dib_layout.h"

namespace zuzuviz::codecs {
namespace {

constexpr std::uint32_t kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);
// Headers of 52 bytes and more hold the colour masks at 40, of 56 and
// more the alpha mask at 52.
constexpr std::uint32_t kHeaderWithMasksBytes = 52;
constexpr std::uint32_t kHeaderWithAlphaMaskBytes = 56;

std::uint32_t Read32(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The layout of the pixels a library block holds: a header of 40 bytes or
// more (a core header is converted on reading), biClrUsed table entries
// and the bits after them.  A 40-byte header that says BI_BITFIELDS or
// BI_ALPHABITFIELDS has its masks as the first entries, counted in
// biClrUsed, as the library's reader keeps them.
DecodeResult LayoutOfBlock(DIBImage& loaded, BmpLayout* layout) {
    *layout = BmpLayout();
    const BITMAPINFOHEADER* header = loaded.GetHeader();
    HGLOBAL handle = loaded.GetHandle();
    if (header == nullptr || handle == nullptr) return DecodeFailure(DecodeStatus::NotAnImage);
    const std::uint64_t blockBytes = GlobalSize(handle);
    const std::uint32_t headerBytes = header->biSize;
    if (headerBytes < kInfoHeaderBytes || headerBytes > blockBytes) {
        return DecodeFailure(DecodeStatus::Damaged, "a block whose header does not fit it");
    }
    if (header->biWidth < 0) return DecodeFailure(DecodeStatus::Damaged, "a negative width");
    if (header->biHeight == INT32_MIN) return DecodeFailure(DecodeStatus::Damaged, "a height of -2^31");
    const auto* block = reinterpret_cast<const std::uint8_t*>(header);
    layout->width = static_cast<std::uint32_t>(header->biWidth);
    layout->topDown = header->biHeight < 0;
    layout->rows = static_cast<std::uint32_t>(header->biHeight < 0 ? -header->biHeight : header->biHeight);
    layout->bitCount = header->biBitCount;
    const std::string planesFault = BmpPlanesFault(header->biPlanes);
    if (!planesFault.empty()) layout->headerFaults.push_back(planesFault);
    const DWORD compression = header->biCompression;
    DecodeResult result = ClassifyBmpPixels(compression, header->biBitCount, headerBytes, layout);
    if (!result.ok()) return result;
    if (layout->width == 0 || layout->rows == 0) {
        return DecodeFailure(DecodeStatus::NoPixels,
                             std::to_string(layout->width) + " x " + std::to_string(layout->rows));
    }
    if (header->biXPelsPerMeter > 0 && header->biYPelsPerMeter > 0) {
        layout->resolution = {static_cast<std::uint32_t>(header->biXPelsPerMeter),
                              static_cast<std::uint32_t>(header->biYPelsPerMeter)};
    }

    std::uint64_t tableAt = headerBytes;
    std::uint64_t entries = header->biClrUsed;
    if (layout->encoding == BmpEncoding::BitFields && compression != kBmpRgb) {
        if (headerBytes >= kHeaderWithMasksBytes) {
            for (unsigned i = 0; i < 3; ++i) layout->masks[i] = Read32(block + 40 + 4 * i);
            if (headerBytes >= kHeaderWithAlphaMaskBytes) layout->masks[3] = Read32(block + 52);
        } else {
            const unsigned maskCount = compression == kBmpAlphaBitFields ? 4 : 3;
            if (entries < maskCount || tableAt + 4u * maskCount > blockBytes) {
                return DecodeFailure(DecodeStatus::UnsupportedLayout, "a block of masked pixels without its masks");
            }
            for (unsigned i = 0; i < maskCount; ++i) layout->masks[i] = Read32(block + tableAt + 4 * i);
            tableAt += 4u * maskCount;
            entries -= maskCount;
        }
        result = CheckBmpMasks(layout);
        if (!result.ok()) return result;
    }
    const std::uint64_t bitsAt = tableAt + 4 * entries;
    if (bitsAt > blockBytes) return DecodeFailure(DecodeStatus::Damaged, "the colour table runs past the block");
    const bool indexed = layout->encoding == BmpEncoding::Indexed || layout->encoding == BmpEncoding::Rle8 ||
                         layout->encoding == BmpEncoding::Rle4;
    if (indexed) {
        if (entries == 0) return DecodeFailure(DecodeStatus::Damaged, "no colour table");
        const std::uint64_t reachable = 1u << layout->bitCount;
        const auto* table = reinterpret_cast<const RGBQUAD*>(block + tableAt);
        layout->palette.resize(static_cast<std::size_t>(entries < reachable ? entries : reachable));
        for (std::size_t i = 0; i < layout->palette.size(); ++i) {
            layout->palette[i].red = table[i].rgbRed;
            layout->palette[i].green = table[i].rgbGreen;
            layout->palette[i].blue = table[i].rgbBlue;
        }
    }
    layout->bits = block + bitsAt;
    layout->bitsBytes = static_cast<std::size_t>(blockBytes - bitsAt);
    // Compressed bits are as long as biSizeImage says, within the block.
    const bool compressed = layout->encoding != BmpEncoding::Indexed && layout->encoding != BmpEncoding::Bgr24 &&
                            layout->encoding != BmpEncoding::BitFields;
    if (compressed && header->biSizeImage != 0 && header->biSizeImage < layout->bitsBytes) {
        layout->bitsBytes = header->biSizeImage;
    }
    return SizeBmpRows(layout);
}

// A new zero-filled block of the header and `tableEntries` colours, attached
// to `bmp`.
bool CreateBlock(DIBImage& bmp, std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                 std::uint32_t tableEntries, const Resolution& resolution) {
    BITMAPINFOHEADER header;
    PackedDibLayout layout;
    if (NewInfoHeader(width, height, bitCount, tableEntries, &header, &layout) != LayoutFault::None) return false;
    if (resolution.known() && resolution.x <= INT32_MAX && resolution.y <= INT32_MAX) {
        header.biXPelsPerMeter = static_cast<LONG>(resolution.x);
        header.biYPelsPerMeter = static_cast<LONG>(resolution.y);
    }
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, layout.totalBytes);
    if (handle == nullptr) return false;
    if (!bmp.AttachHandle(handle)) {
        GlobalFree(handle);
        return false;
    }
    std::memcpy(bmp.GetHeader(), &header, sizeof header);
    return true;
}

RGBQUAD* ColourTable(DIBImage& bmp) {
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(bmp.GetHeader()) + bmp.GetHeader()->biSize);
}

// The stored row of the block for picture row y: bottom row first.
std::uint8_t* StoredRow(DIBImage& bmp, std::uint32_t height, std::uint32_t y) {
    return bmp.GetBits() + std::size_t{height - 1 - y} * bmp.GetRowStride();
}

}  // namespace

DecodeResult PictureFromBmp(DIBImage& loaded, const DecodeOptions& options, Picture& picture) {
    BmpLayout layout;
    const DecodeResult result = LayoutOfBlock(loaded, &layout);
    if (!result.ok()) {
        picture.Clear();
        picture.info = PictureInfo();
        return result;
    }
    return DecodeBmpLayout(layout, options, picture);
}

bool BmpFromPicture(const Picture& original, DIBImage& bmp) {
    bmp.Free();
    if (original.Empty()) return false;
    Picture reduced;
    if (original.BitsPerSample() == 16 && !ReducedCopy(original, reduced).ok()) return false;
    const Picture& picture = original.BitsPerSample() == 16 ? reduced : original;

    FormatCapabilities capabilities;
    capabilities.paletteAlpha = false;
    capabilities.lowBitDepths = false;
    capabilities.sixteenBit = false;
    OutputPlan plan = PlanOutput(picture, capabilities);
    // A 32-bit source stays 32-bit even without alpha; grey with alpha has
    // no BMP form but BGRA.
    if (plan.layout == PixelLayout::GreyAlpha || (plan.layout == PixelLayout::Rgb && picture.info.bmpBitCount == 32)) {
        plan.layout = PixelLayout::Rgba;
    }
    const auto width = static_cast<std::int32_t>(picture.Width());
    const std::uint32_t height = picture.Height();
    const auto rows = static_cast<std::int32_t>(height);
    const unsigned step = picture.Channels();
    const unsigned colours = picture.ColourChannels();
    const Resolution& resolution = picture.info.resolution;

    switch (plan.layout) {
        case PixelLayout::Grey:
        case PixelLayout::Palette: {
            const bool grey = plan.layout == PixelLayout::Grey;
            const std::uint32_t entries = grey ? 256u : static_cast<std::uint32_t>(plan.palette.size());
            if (!CreateBlock(bmp, width, rows, 8, entries, resolution)) return false;
            RGBQUAD* table = ColourTable(bmp);
            for (std::uint32_t i = 0; i < entries; ++i) {
                table[i].rgbRed = grey ? static_cast<BYTE>(i) : plan.palette[i].red;
                table[i].rgbGreen = grey ? static_cast<BYTE>(i) : plan.palette[i].green;
                table[i].rgbBlue = grey ? static_cast<BYTE>(i) : plan.palette[i].blue;
            }
            for (std::uint32_t y = 0; y < height; ++y) {
                std::uint8_t* out = StoredRow(bmp, height, y);
                if (grey) {
                    const std::uint8_t* pixel = picture.Row(y);
                    for (std::uint32_t x = 0; x < picture.Width(); ++x, pixel += step) out[x] = pixel[0];
                } else {
                    std::memcpy(out, plan.indices.data() + std::size_t{y} * picture.Width(), picture.Width());
                }
            }
            return true;
        }
        case PixelLayout::Rgba: {
            if (!CreateBlock(bmp, width, rows, 32, 0, resolution)) return false;
            // Grey spreads to blue, green and red; no alpha writes 0, as the
            // padding of a 32-bit file.
            const unsigned green = colours == 3 ? 1 : 0;
            const unsigned blue = colours == 3 ? 2 : 0;
            const bool alpha = picture.HasAlpha();
            for (std::uint32_t y = 0; y < height; ++y) {
                std::uint8_t* out = StoredRow(bmp, height, y);
                const std::uint8_t* pixel = picture.Row(y);
                for (std::uint32_t x = 0; x < picture.Width(); ++x, pixel += step, out += 4) {
                    out[0] = pixel[blue];
                    out[1] = pixel[green];
                    out[2] = pixel[0];
                    out[3] = alpha ? pixel[colours] : 0;
                }
            }
            return true;
        }
        default: {
            if (!CreateBlock(bmp, width, rows, 24, 0, resolution)) return false;
            for (std::uint32_t y = 0; y < height; ++y) {
                std::uint8_t* out = StoredRow(bmp, height, y);
                const std::uint8_t* pixel = picture.Row(y);
                for (std::uint32_t x = 0; x < picture.Width(); ++x, pixel += step, out += 3) {
                    out[0] = pixel[2];
                    out[1] = pixel[1];
                    out[2] = pixel[0];
                }
            }
            return true;
        }
    }
}

}  // namespace zuzuviz::codecs
