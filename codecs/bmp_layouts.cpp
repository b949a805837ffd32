#include "codecs/bmp_layouts.h"

#include <cstring>
#include <string>

#include "codecs/output_plan.h"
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

// Builds an unlocked-then-attached block of `header` plus `tableEntries`
// colours, zero pixels.
bool CreateBlock(DIBImage& bmp, std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                 std::uint32_t tableEntries) {
    BITMAPINFOHEADER header;
    std::memset(&header, 0, sizeof header);
    header.biSize = kInfoHeaderBytes;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biClrUsed = tableEntries;
    header.biClrImportant = 0;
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

}  // namespace

DecodeResult PictureFromBmp(DIBImage& loaded, Picture& picture) {
    picture.Free();
    picture.extras = PictureExtras();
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
        return DecodeFailure(DecodeStatus::UnsupportedLayout,
                             std::to_string(bitCount) + "-bit BMP");
    }
    const auto* table = reinterpret_cast<const RGBQUAD*>(block + layout.headerBytes);
    const std::uint32_t tableEntries = header->biClrUsed;
    if (paletted && tableEntries == 0) {
        return DecodeFailure(DecodeStatus::Damaged, "no colour table");
    }

    const std::int32_t width = header->biWidth;
    const std::uint32_t rows = layout.rowCount;
    const bool topDown = header->biHeight < 0;
    DecodeResult result = AllocatePixels(picture, static_cast<std::uint32_t>(width), rows);
    if (!result.ok()) return result;

    PictureExtras& extras = picture.extras;
    extras.sourceFormat = FileFormat::Bmp;
    extras.bmpBitCount = bitCount;
    extras.layout = PixelLayout::Rgb;
    if (paletted) {
        extras.bitDepth = static_cast<std::uint8_t>(bitCount);
        extras.layout = IsGreyTable(table, tableEntries) ? PixelLayout::Grey : PixelLayout::Palette;
        if (extras.layout == PixelLayout::Palette && tableEntries <= 256) {
            extras.palette.resize(tableEntries);
            for (std::uint32_t i = 0; i < tableEntries; ++i) {
                extras.palette[i].red = table[i].rgbRed;
                extras.palette[i].green = table[i].rgbGreen;
                extras.palette[i].blue = table[i].rgbBlue;
            }
        }
    }
    std::vector<std::uint8_t> fourth;
    bool anyFourth = false;
    if (bitCount == 32) fourth.resize(static_cast<std::size_t>(width) * rows);

    const std::uint8_t* bits = block + layout.pixelOffset;
    const unsigned perByte = paletted ? 8u / bitCount : 1u;
    const unsigned indexMask = paletted ? (1u << bitCount) - 1u : 0u;
    for (std::uint32_t stored = 0; stored < rows; ++stored) {
        const std::uint8_t* in = bits + static_cast<std::size_t>(stored) * layout.rowStride;
        const std::uint32_t row = topDown ? rows - 1 - stored : stored;
        std::uint8_t* out = picture.GetRow(static_cast<std::int32_t>(row));
        if (paletted) {
            for (std::int32_t x = 0; x < width; ++x, out += 3) {
                const unsigned shift =
                    8u - bitCount * (1u + static_cast<unsigned>(x) % perByte);
                const unsigned index = (in[static_cast<unsigned>(x) / perByte] >> shift) & indexMask;
                if (index >= tableEntries) {
                    picture.Free();
                    picture.extras = PictureExtras();
                    return DecodeFailure(DecodeStatus::Damaged,
                                         "a pixel names a colour beyond the colour table");
                }
                out[0] = table[index].rgbBlue;
                out[1] = table[index].rgbGreen;
                out[2] = table[index].rgbRed;
            }
        } else if (bitCount == 24) {
            std::memcpy(out, in, 3 * static_cast<std::size_t>(width));
        } else {
            std::uint8_t* alpha = fourth.data() + static_cast<std::size_t>(row) * width;
            for (std::int32_t x = 0; x < width; ++x, in += 4, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                alpha[x] = in[3];
                anyFourth |= in[3] != 0;
            }
        }
    }
    // A fourth byte that is 0 everywhere is padding, not transparency.
    if (anyFourth) {
        extras.alpha = std::move(fourth);
        extras.layout = PixelLayout::Rgba;
    }
    return DecodeResult();
}

bool BmpFromPicture(Picture& picture, DIBImage& bmp) {
    bmp.Free();
    FormatCapabilities capabilities;
    capabilities.paletteAlpha = false;
    capabilities.lowBitDepths = false;
    OutputPlan plan = PlanOutput(picture, capabilities);
    const std::int32_t width = picture.GetWidth();
    const std::int32_t height = picture.GetHeight();
    // A 32-bit source stays 32-bit even without alpha.
    if (plan.layout == PixelLayout::GreyAlpha ||
        (plan.layout == PixelLayout::Rgb && picture.extras.bmpBitCount == 32)) {
        plan.layout = PixelLayout::Rgba;
    }

    switch (plan.layout) {
        case PixelLayout::Grey:
        case PixelLayout::Palette: {
            const bool grey = plan.layout == PixelLayout::Grey;
            const std::uint32_t entries = grey ? 256u : static_cast<std::uint32_t>(plan.palette.size());
            if (!CreateBlock(bmp, width, height, 8, entries)) return false;
            RGBQUAD* table = ColourTable(bmp);
            for (std::uint32_t i = 0; i < entries; ++i) {
                table[i].rgbRed = grey ? static_cast<BYTE>(i) : plan.palette[i].red;
                table[i].rgbGreen = grey ? static_cast<BYTE>(i) : plan.palette[i].green;
                table[i].rgbBlue = grey ? static_cast<BYTE>(i) : plan.palette[i].blue;
            }
            const std::uint8_t* index = plan.indices.data();
            for (std::int32_t y = 0; y < height; ++y) {
                std::uint8_t* out = bmp.GetBits() + static_cast<std::size_t>(y) * bmp.GetRowStride();
                const std::uint8_t* pixel = picture.GetRow(y);
                for (std::int32_t x = 0; x < width; ++x, pixel += 3) {
                    out[x] = grey ? pixel[0] : *index++;
                }
            }
            return true;
        }
        case PixelLayout::Rgba: {
            if (!CreateBlock(bmp, width, height, 32, 0)) return false;
            const std::uint8_t* alpha =
                picture.extras.alpha.empty() ? nullptr : picture.extras.alpha.data();
            for (std::int32_t y = 0; y < height; ++y) {
                std::uint8_t* out = bmp.GetRow(y);
                const std::uint8_t* pixel = picture.GetRow(y);
                for (std::int32_t x = 0; x < width; ++x, pixel += 3, out += 4) {
                    out[0] = pixel[0];
                    out[1] = pixel[1];
                    out[2] = pixel[2];
                    out[3] = alpha != nullptr ? *alpha++ : 0;
                }
            }
            return true;
        }
        default: {
            if (!CreateBlock(bmp, width, height, 24, 0)) return false;
            const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
            for (std::int32_t y = 0; y < height; ++y) {
                std::memcpy(bmp.GetRow(y), picture.GetRow(y), rowBytes);
            }
            return true;
        }
    }
}

}  // namespace zuzuviz::codecs
