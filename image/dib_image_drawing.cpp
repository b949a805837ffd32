// DIBImage resampled copies and drawing, through the device bridge.
//
// Resampling goes through the display: the picture is stretched into a
// device bitmap of the screen's format and read back as a new 24-bit block,
// averaged (HALFTONE) by Resample, dropping rows and columns (COLORONCOLOR)
// by CopyFrom.
#include <cstring>

#include "dib/device_bridge.h"
#include "image/fit_to_box.h"
#include "image/dib_image.h"
#include "image/screen_canvas.h"

namespace zuzuviz {
namespace {

// The size a resampled copy gets: width x height, or with `keepAspect` the
// picture fitted into that box.  False for a box or a result with a side
// of 0 or below, which no device bitmap can have.
bool ResampledSize(std::int32_t pictureWidth, std::int32_t pictureHeight, int keepAspect, std::int32_t* width,
                   std::int32_t* height) {
    if (keepAspect != 0 &&
        (*width <= 0 || *height <= 0 || !FitWithAspect(pictureWidth, pictureHeight, *width, *height, width, height))) {
        return false;
    }
    return *width > 0 && *height > 0;
}

// The captured block locked, as an image holds its block; a block that
// cannot be locked is freed.  Null without a block.
unsigned char* HoldCaptured(HGLOBAL captured) {
    if (captured == nullptr) return nullptr;
    auto* address = static_cast<unsigned char*>(GlobalLock(captured));
    if (address == nullptr) GlobalFree(captured);
    return address;
}

std::int32_t Wrap32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

}  // namespace

int DIBImage::Resample(std::int32_t width, std::int32_t height, int keepAspect) {
    if (HeldHeader() == nullptr || GetBitCount() != 24) return 0;
    const std::int32_t pictureWidth = GetWidth();
    const std::int32_t pictureHeight = GetHeight();
    // Top-down pictures have no rows to resample.
    if (pictureHeight < 0) return 0;
    if (!ResampledSize(pictureWidth, pictureHeight, keepAspect, &width, &height)) return 0;
    HGLOBAL picture = GlobalHandle(block_);
    if (picture == nullptr) return 0;

    ScreenCanvas canvas;
    if (!canvas.Open(HALFTONE, true, width, height)) return 0;
    HGLOBAL captured = canvas.StretchAndCapture(picture, pictureWidth, pictureHeight);
    // The old block goes after the capture, before the new one is held.
    Free();
    block_ = HoldCaptured(captured);
    return block_ != nullptr ? 1 : 0;
}

int DIBImage::CopyFrom(DIBImage* source, std::int32_t width, std::int32_t height, int keepAspect) {
    // The image's own block goes first, whatever follows; so copying an
    // image into itself leaves it empty.
    Free();
    if (source == nullptr || source->block_ == nullptr) return 0;

    if (width == 0 && height == 0) {
        // The whole block as the platform sizes it, whatever its bit count.
        HGLOBAL original = GlobalHandle(source->block_);
        if (original == nullptr) return 0;
        const SIZE_T size = GlobalSize(original);
        if (size == 0) return 0;
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
        if (copy == nullptr) return 0;
        block_ = static_cast<unsigned char*>(GlobalLock(copy));
        if (block_ == nullptr) {
            GlobalFree(copy);
            return 0;
        }
        std::memcpy(block_, source->block_, size);
        return 1;
    }

    if (source->HeldHeader() == nullptr || source->GetBitCount() != 24) return 0;
    const std::int32_t pictureWidth = source->GetWidth();
    const std::int32_t pictureHeight = source->GetHeight();
    if (pictureHeight < 0) return 0;
    if (!ResampledSize(pictureWidth, pictureHeight, keepAspect, &width, &height)) return 0;
    HGLOBAL picture = GlobalHandle(source->block_);
    if (picture == nullptr) return 0;

    ScreenCanvas canvas;
    if (!canvas.Open(COLORONCOLOR, false, width, height)) return 0;
    HGLOBAL captured = canvas.StretchAndCapture(picture, pictureWidth, pictureHeight);
    Free();  // nothing is left to release; kept so that a derived Free sees the same calls
    block_ = HoldCaptured(captured);
    return block_ != nullptr ? 1 : 0;
}

int DIBImage::Draw(HDC dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   std::int32_t frameWidth, COLORREF frameColor, int center, int fit, std::int32_t srcX,
                   std::int32_t srcY, std::int32_t srcWidth, std::int32_t srcHeight, int stretch) {
    const BITMAPINFOHEADER* header = HeldHeader();
    if (header == nullptr) return 0;
    if (srcWidth == 0) srcWidth = header->biWidth;
    if (srcHeight == 0) srcHeight = header->biHeight;
    if (width == 0) width = srcWidth;
    if (height == 0) height = srcHeight;

    // Fitting a source larger than the box means stretching it down.
    if (fit != 0 && (width < srcWidth || height < srcHeight)) stretch = 1;
    std::int32_t drawnWidth = width;
    std::int32_t drawnHeight = height;
    if (fit != 0 && stretch != 0 && srcWidth != 0 && srcHeight != 0 && width != 0 && height != 0) {
        // A fit beyond 32 bits (boxes with a negative side) keeps the box.
        FitWithAspect(srcWidth, srcHeight, width, height, &drawnWidth, &drawnHeight);
    }
    std::int64_t left = x;
    std::int64_t top = y;
    if (center != 0) {
        if (stretch == 0) {
            drawnWidth = srcWidth;
            drawnHeight = srcHeight;
        }
        left += (std::int64_t{width} - drawnWidth) / 2;
        top += (std::int64_t{height} - drawnHeight) / 2;
    }

    HGLOBAL picture = GlobalHandle(block_);
    if (picture == nullptr) return 0;
    SetStretchBltMode(dc, COLORONCOLOR);
    POINT previousOrigin;
    SetBrushOrgEx(dc, 0, 0, &previousOrigin);

    std::int64_t drawnLeft = left;
    std::int64_t drawnTop = top;
    std::int64_t across = drawnWidth;
    std::int64_t down = drawnHeight;
    if (frameWidth != 0) {
        HPEN pen = CreatePen(PS_INSIDEFRAME, frameWidth, frameColor);
        HGDIOBJ previousPen = pen == nullptr ? nullptr : SelectObject(dc, pen);
        // A pen that cannot be made or selected draws no frame.
        if (previousPen != nullptr) {
            const std::int64_t f = frameWidth;
            MoveToEx(dc, Wrap32(left + f - 1), Wrap32(top + f), nullptr);
            LineTo(dc, Wrap32(left + drawnWidth - f), Wrap32(top + f));
            LineTo(dc, Wrap32(left + drawnWidth - f), Wrap32(top + drawnHeight - f));
            LineTo(dc, Wrap32(left + f), Wrap32(top + drawnHeight - f));
            LineTo(dc, Wrap32(left + f), Wrap32(top + f - 1));
            // Our pen must not stay in the caller's context: if the old one
            // cannot go back, a stock pen takes its place.
            if (SelectObject(dc, previousPen) == nullptr) SelectObject(dc, GetStockObject(BLACK_PEN));
            drawnLeft = left + f;
            drawnTop = top + f;
            across = drawnWidth - 2 * f;
            down = drawnHeight - 2 * f;
        }
        if (pen != nullptr) DeleteObject(pen);
    }

    const WORD usage = GetBitCount() == 24 ? DIB_RGB_COLORS : DIB_PAL_COLORS;
    return BlitDIB(dc, Wrap32(drawnLeft), Wrap32(drawnTop), Wrap32(across), Wrap32(down), picture, nullptr, srcX, srcY,
                   srcWidth, srcHeight, SRCCOPY, usage);
}

}  // namespace zuzuviz
