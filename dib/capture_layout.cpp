#include "dib/capture_layout.h"

#include "dib/dib_layout.h"

namespace zuzuviz {

std::uint32_t CaptureColourCount(const BITMAPINFOHEADER& reported) {
    if (reported.biClrUsed != 0) return reported.biClrUsed;
    return reported.biBitCount <= 8 ? 1u << reported.biBitCount : 0u;
}

bool CaptureImageBytes(const BITMAPINFOHEADER& reported, std::uint16_t bitCount, const BITMAP& bitmap,
                       DWORD compression, std::uint32_t* bytes) {
    std::uint32_t image = reported.biSizeImage;
    if (image == 0) {
        std::uint32_t stride = 0;
        if (bitmap.bmHeight < 0 || !CheckedRowStride(bitCount, bitmap.bmWidth, &stride) ||
            !CheckedMultiply(stride, static_cast<std::uint32_t>(bitmap.bmHeight), &image)) {
            return false;
        }
        if (compression != 0) {
            const std::uint64_t grown = static_cast<std::uint64_t>(image) * 3 / 2;
            if (grown > UINT32_MAX) return false;
            image = static_cast<std::uint32_t>(grown);
        }
    }
    if (reported.biCompression == BI_RGB) {
        std::uint32_t stride = 0;
        std::uint32_t described = 0;
        if (!CheckedRowStride(reported.biBitCount, reported.biWidth, &stride) ||
            !CheckedMultiply(stride, AbsoluteRows(reported.biHeight), &described)) {
            return false;
        }
        if (described > image) image = described;
    }
    *bytes = image;
    return true;
}

}  // namespace zuzuviz
