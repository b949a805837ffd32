// GetDIBits: a device bitmap's rows as a packed picture of the format that
// the caller's header asks for.
//
// The two-call protocol: without bits, the header is filled in (the
// bitmap's own format when its bit count is 0) and, for 8 bits and fewer,
// the colour table written; with bits, the table and the scan lines from
// `startScan` on are written, bottom row first for a bottom-up header.
// Pictures of 8 bits and fewer are read through the context's palette: the
// table holds its first entries (or their WORD indices for
// DIB_PAL_COLORS) and each pixel the nearest of them.
#include <cstring>
#include <vector>

#include "platform/dib_arithmetic.h"
#include "platform/posix/gdi_object_table.h"

namespace zuzuviz::gdi {
namespace {

bool SupportedBitCount(std::uint16_t bitCount) {
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

// The row stride of a header this call can convert to; false otherwise.
bool StrideOf(const BITMAPINFOHEADER& header, std::uint32_t* stride, std::uint32_t* imageBytes) {
    if (header.biCompression != BI_RGB || !SupportedBitCount(header.biBitCount)) return false;
    if (header.biWidth <= 0 || header.biHeight == 0) return false;
    return CheckedRowStride(header.biBitCount, header.biWidth, stride) &&
           CheckedMultiply(*stride, AbsoluteRows(header.biHeight), imageBytes);
}

// The palette entries that an indexed picture of `bitCount` bits can name.
class Quantizer {
  public:
    Quantizer(const Palette& palette, std::uint16_t bitCount) {
        const std::size_t capacity = std::size_t{1} << bitCount;
        const std::size_t count = std::min(capacity, palette.entries.size());
        entries_.assign(palette.entries.begin(), palette.entries.begin() + count);
    }

    // The nearest entry to a blue-green-red pixel; the first of equals.
    unsigned IndexOf(const std::uint8_t* pixel) {
        const std::uint32_t key = pixel[0] | pixel[1] << 8 | static_cast<std::uint32_t>(pixel[2]) << 16;
        if (key == lastKey_) return lastIndex_;
        unsigned best = 0;
        int bestDistance = -1;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const int blue = entries_[i].peBlue - pixel[0];
            const int green = entries_[i].peGreen - pixel[1];
            const int red = entries_[i].peRed - pixel[2];
            const int distance = blue * blue + green * green + red * red;
            if (bestDistance < 0 || distance < bestDistance) {
                best = static_cast<unsigned>(i);
                bestDistance = distance;
            }
        }
        lastKey_ = key;
        lastIndex_ = best;
        return best;
    }

  private:
    std::vector<PALETTEENTRY> entries_;
    std::uint32_t lastKey_ = 0xFFFFFFFFu;  // no pixel has this key
    unsigned lastIndex_ = 0;
};

void WriteColourTable(const Palette& palette, std::uint16_t bitCount, UINT usage, std::uint8_t* table) {
    const std::size_t capacity = std::size_t{1} << bitCount;
    for (std::size_t i = 0; i < capacity; ++i) {
        if (usage == DIB_PAL_COLORS) {
            const WORD index = static_cast<WORD>(i);
            std::memcpy(table + 2 * i, &index, sizeof index);
            continue;
        }
        RGBQUAD quad{0, 0, 0, 0};
        if (i < palette.entries.size()) {
            const PALETTEENTRY& entry = palette.entries[i];
            quad = RGBQUAD{entry.peBlue, entry.peGreen, entry.peRed, 0};
        }
        std::memcpy(table + 4 * i, &quad, sizeof quad);
    }
}

// Writes `count` blue-green-red pixels as one row of `bitCount` bits; the
// rest of the row, to `stride`, is zero.
void EncodeRow(const std::uint8_t* pixels, std::int32_t count, std::uint16_t bitCount, Quantizer& quantizer,
               std::uint8_t* row, std::uint32_t stride) {
    std::memset(row, 0, stride);
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
            for (std::int32_t x = 0; x < count; ++x) {
                const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
                const unsigned shift = 8 - bitCount - static_cast<unsigned>(bit % 8);
                row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | quantizer.IndexOf(pixels + 3 * x) << shift);
            }
            break;
        case 16:
            for (std::int32_t x = 0; x < count; ++x) {
                const std::uint8_t* p = pixels + 3 * x;
                const unsigned value = (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3;
                row[2 * x] = static_cast<std::uint8_t>(value);
                row[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
            }
            break;
        case 24:
            std::memcpy(row, pixels, static_cast<std::size_t>(count) * 3);
            break;
        case 32:
            for (std::int32_t x = 0; x < count; ++x) std::memcpy(row + 4 * x, pixels + 3 * x, 3);
            break;
        default:
            break;
    }
}

void DescribeOwnFormat(const Surface& surface, BITMAPINFOHEADER* header) {
    header->biWidth = surface.width;
    header->biHeight = surface.height;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = RowStride(24, surface.width) * static_cast<std::uint32_t>(surface.height);
    header->biXPelsPerMeter = 0;
    header->biYPelsPerMeter = 0;
    header->biClrUsed = 0;
    header->biClrImportant = 0;
}

}  // namespace
}  // namespace zuzuviz::gdi

extern "C" int GetDIBits(HDC handle, HBITMAP bitmapHandle, UINT startScan, UINT scanLines, LPVOID bits,
                         LPBITMAPINFO info, UINT usage) {
    using namespace zuzuviz::gdi;
    if (info == nullptr || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return 0;
    LockedTable table;
    DeviceContext* dc = table->Find<DeviceContext>(handle);
    Bitmap* bitmap = table->Find<Bitmap>(bitmapHandle);
    if (dc == nullptr || bitmap == nullptr) return 0;
    const Surface& surface = bitmap->surface;
    BITMAPINFOHEADER& header = info->bmiHeader;

    if (bits == nullptr && header.biBitCount == 0) {
        DescribeOwnFormat(surface, &header);
        return 1;
    }
    std::uint32_t stride = 0;
    std::uint32_t imageBytes = 0;
    if (!StrideOf(header, &stride, &imageBytes)) return 0;
    const Palette& palette = table->PaletteOf(*dc);
    auto* colourTable = reinterpret_cast<std::uint8_t*>(info) + header.biSize;
    if (header.biBitCount <= 8) WriteColourTable(palette, header.biBitCount, usage, colourTable);
    if (bits == nullptr) {
        header.biPlanes = 1;
        header.biSizeImage = imageBytes;
        header.biClrUsed = 0;  // every entry the bit count allows
        header.biClrImportant = 0;
        return 1;
    }

    // Scan line s is the s-th row from the bottom of a bottom-up picture.
    const bool topDown = header.biHeight < 0;
    const std::uint32_t available =
        std::min<std::uint32_t>(zuzuviz::AbsoluteRows(header.biHeight), static_cast<std::uint32_t>(surface.height));
    if (startScan >= available) return 0;
    const std::uint32_t lines = std::min(scanLines, available - startScan);
    const std::int32_t pixels = std::min(header.biWidth, surface.width);
    Quantizer quantizer(palette, header.biBitCount);
    auto* out = static_cast<std::uint8_t*>(bits);
    const auto height = static_cast<std::uint32_t>(surface.height);
    for (std::uint32_t i = 0; i < lines; ++i) {
        const std::uint32_t scan = startScan + i;
        const auto y = static_cast<std::int32_t>(topDown ? scan : height - 1 - scan);
        EncodeRow(surface.Row(y), pixels, header.biBitCount, quantizer, out + static_cast<std::size_t>(i) * stride,
                  stride);
    }
    return static_cast<int>(lines);
}
