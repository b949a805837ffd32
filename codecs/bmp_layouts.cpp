#include "codecs/bmp_layouts.h"

#include <cstring>
#include <string>

#include "codecs/output_plan.h"
#include "codecs/picture_depth.h"
#include "dib/dib_layout.h"

namespace zuzuviz::codecs {
namespace {

constexpr std::uint32_t kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);
// Headers of 52 bytes and more hold the red, green and blue masks at 40.
constexpr std::uint32_t kHeaderWithMasksBytes = 52;
constexpr DWORD kRedMask = 0x00FF0000u;
constexpr DWORD kGreenMask = 0x0000FF00u;
constexpr DWORD kBlueMask = 0x000000FFu;

bool HasStandardMasks(const std::uint8_t* block, std::uint32_t headerBytes) {
    if (headerBytes < kHeaderWithMasksBytes) return false;
    DWORD masks[3];
    std::memcpy(masks, block + kInfoHeaderBytes, sizeof masks);
    return masks[0] == kRedMask && masks[1] == kGreenMask && masks[2] == kBlueMask;
}

bool IsGreyTable(const RGBQUAD* table, std::uint32_t entries) {
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (table[i].rgbRed != table[i].rgbGreen || table[i].rgbGreen != table[i].rgbBlue) {
            return false;
        }
    }
    return true;
}

DecodeResult Refuse(Picture& picture, DecodeStatus status, std::string detail) {
    picture.Clear();
    picture.info = PictureInfo();
    return DecodeFailure(status, std::move(detail));
}

// Pixels of a row of 1-, 4- or 8-bit indices through the colour table.
bool ReadIndexedRow(const std::uint8_t* in, std::uint32_t width, unsigned bitCount,
                    const RGBQUAD* table, std::uint32_t entries, unsigned channels,
                    std::uint8_t* out) {
    const unsigned perByte = 8u / bitCount;
    const unsigned mask = (1u << bitCount) - 1u;
    for (std::uint32_t x = 0; x < width; ++x, out += channels) {
        const unsigned shift = 8u - bitCount * (1u + x % perByte);
        const unsigned index = (in[x / perByte] >> shift) & mask;
        if (index >= entries) return false;
        out[0] = table[index].rgbRed;
        if (channels == 3) {
            out[1] = table[index].rgbGreen;
            out[2] = table[index].rgbBlue;
        }
    }
    return true;
}

// Keeps the first three of every four samples, in place.
void DropFourthSamples(Picture& picture) {
    const std::uint32_t width = picture.Width();
    const std::uint32_t height = picture.Height();
    const std::size_t pixels = std::size_t{width} * height;
    std::uint8_t* bytes = picture.Data();
    // Forward: pixel i moves down to 3i, never past samples still to be read.
    for (std::size_t i = 0; i < pixels; ++i) std::memmove(bytes + 3 * i, bytes + 4 * i, 3);
    picture.Allocate(width, height, 3, 8);  // fewer bytes: the buffer stays
}

// A new zero-filled block of the header and `tableEntries` colours, attached
// to `bmp`.
bool CreateBlock(DIBImage& bmp, std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                 std::uint32_t tableEntries, const Resolution& resolution) {
    BITMAPINFOHEADER header;
    std::memset(&header, 0, sizeof header);
    header.biSize = kInfoHeaderBytes;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biClrUsed = tableEntries;
    if (resolution.known() && resolution.x <= INT32_MAX && resolution.y <= INT32_MAX) {
        header.biXPelsPerMeter = static_cast<LONG>(resolution.x);
        header.biYPelsPerMeter = static_cast<LONG>(resolution.y);
    }
    PackedDibLayout layout;
    if (DescribePackedDib(header, &layout) != LayoutFault::None) return false;
    header.biSizeImage = layout.pixelBytes;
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
    return reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(bmp.GetHeader()) +
                                      bmp.GetHeader()->biSize);
}

// The stored row of the block for picture row y: bottom row first.
std::uint8_t* StoredRow(DIBImage& bmp, std::uint32_t height, std::uint32_t y) {
    return bmp.GetBits() + std::size_t{height - 1 - y} * bmp.GetRowStride();
}

}  // namespace

DecodeResult PictureFromBmp(DIBImage& loaded, const DecodeOptions& options, Picture& picture) {
    picture.Clear();
    picture.info = PictureInfo();
    const BITMAPINFOHEADER* header = loaded.GetHeader();
    if (header == nullptr) return DecodeFailure(DecodeStatus::NotAnImage);
    PackedDibLayout layout;
    const LayoutFault fault = DescribePackedDib(*header, &layout);
    if (fault != LayoutFault::None) return DecodeFailure(DecodeStatus::Damaged, LayoutFaultText(fault));
    HGLOBAL handle = loaded.GetHandle();
    if (handle == nullptr || GlobalSize(handle) < layout.totalBytes) {
        return DecodeFailure(DecodeStatus::Damaged, "the pixels run past the end of the file");
    }

    const std::uint16_t bitCount = header->biBitCount;
    const auto* block = reinterpret_cast<const std::uint8_t*>(header);
    const bool masked = header->biCompression == BI_BITFIELDS && bitCount == 32 &&
                        HasStandardMasks(block, header->biSize);
    if (header->biCompression != BI_RGB && !masked) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout,
                             header->biCompression == BI_BITFIELDS ? "BMP with bit-field masks"
                                                                   : "compressed BMP");
    }
    const bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (!paletted && bitCount != 24 && bitCount != 32) {
        return DecodeFailure(DecodeStatus::UnsupportedLayout, std::to_string(bitCount) + "-bit BMP");
    }
    const auto* table = reinterpret_cast<const RGBQUAD*>(block + layout.headerBytes);
    const std::uint32_t tableEntries = header->biClrUsed;
    if (paletted && tableEntries == 0) return DecodeFailure(DecodeStatus::Damaged, "no colour table");
    const auto width = static_cast<std::uint32_t>(header->biWidth);
    const std::uint32_t rows = layout.rowCount;
    if (width == 0 || rows == 0) return DecodeFailure(DecodeStatus::Damaged, "no pixels");
    DecodeResult result = CheckPixelLimit(width, rows, options);
    if (!result.ok()) return result;

    const bool grey = paletted && IsGreyTable(table, tableEntries);
    const unsigned channels = grey ? 1 : bitCount == 32 ? 4 : 3;
    result = picture.Allocate(width, rows, channels, 8);
    if (!result.ok()) return result;

    PictureInfo& info = picture.info;
    info.sourceFormat = FileFormat::Bmp;
    info.bmpBitCount = bitCount;
    info.layout = grey ? PixelLayout::Grey : paletted ? PixelLayout::Palette : PixelLayout::Rgb;
    if (paletted) info.bitDepth = static_cast<std::uint8_t>(bitCount);
    if (info.layout == PixelLayout::Palette && tableEntries <= 256) {
        info.palette.resize(tableEntries);
        for (std::uint32_t i = 0; i < tableEntries; ++i) {
            info.palette[i].red = table[i].rgbRed;
            info.palette[i].green = table[i].rgbGreen;
            info.palette[i].blue = table[i].rgbBlue;
        }
    }
    if (header->biXPelsPerMeter > 0 && header->biYPelsPerMeter > 0) {
        info.resolution.x = static_cast<std::uint32_t>(header->biXPelsPerMeter);
        info.resolution.y = static_cast<std::uint32_t>(header->biYPelsPerMeter);
    }

    const bool topDown = header->biHeight < 0;
    const std::uint8_t* bits = block + layout.pixelOffset;
    bool anyFourth = false;
    for (std::uint32_t stored = 0; stored < rows; ++stored) {
        const std::uint8_t* in = bits + std::size_t{stored} * layout.rowStride;
        std::uint8_t* out = picture.Row(topDown ? stored : rows - 1 - stored);
        if (paletted) {
            if (!ReadIndexedRow(in, width, bitCount, table, tableEntries, channels, out)) {
                return Refuse(picture, DecodeStatus::Damaged,
                              "a pixel names a colour beyond the colour table");
            }
        } else if (bitCount == 24) {
            for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        } else {
            for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = in[3];
                anyFourth |= in[3] != 0;
            }
        }
    }
    // A fourth byte that is 0 everywhere is padding, not transparency.
    if (bitCount == 32) {
        if (anyFourth) {
            info.layout = PixelLayout::Rgba;
        } else {
            DropFourthSamples(picture);
        }
    }
    return DecodeResult();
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
    if (plan.layout == PixelLayout::GreyAlpha ||
        (plan.layout == PixelLayout::Rgb && picture.info.bmpBitCount == 32)) {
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
                    std::memcpy(out, plan.indices.data() + std::size_t{y} * picture.Width(),
                                picture.Width());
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
