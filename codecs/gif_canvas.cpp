#include "codecs/gif_canvas.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zuzuviz::codecs {
namespace {

constexpr unsigned kRgba = 4;

void PutPixel(std::uint8_t* pixel, const PaletteEntry& entry) {
    pixel[0] = entry.red;
    pixel[1] = entry.green;
    pixel[2] = entry.blue;
    pixel[3] = entry.alpha;
}

}  // namespace

DecodeResult GifCanvas::Start(Picture& screen, std::uint32_t width, std::uint32_t height, PaletteEntry clear) {
    DecodeResult result = screen.Allocate(width, height, kRgba, 8);
    if (!result.ok()) return result;
    screen_ = &screen;
    clear_ = clear;
    clear_.alpha = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* pixel = screen.Row(y);
        for (std::uint32_t x = 0; x < width; ++x, pixel += kRgba) PutPixel(pixel, clear_);
    }
    return DecodeResult();
}

DecodeResult GifCanvas::BeginFrame(const GifFrameRect& rect, const GifFrameControl& control) {
    rect_ = rect;
    control_ = control;
    const std::uint32_t width = screen_->Width();
    const std::uint32_t height = screen_->Height();
    clippedWidth_ = rect.left < width ? std::min(rect.width, width - rect.left) : 0;
    clippedHeight_ = rect.top < height ? std::min(rect.height, height - rect.top) : 0;
    saved_.clear();
    if (control.disposal != 3 || clippedWidth_ == 0 || clippedHeight_ == 0) return DecodeResult();
    const std::size_t rowBytes = std::size_t{clippedWidth_} * kRgba;
    try {
        saved_.resize(rowBytes * clippedHeight_);
    } catch (const std::bad_alloc&) {
        return DecodeFailure(DecodeStatus::OutOfMemory);
    }
    for (std::uint32_t y = 0; y < clippedHeight_; ++y) {
        std::memcpy(saved_.data() + y * rowBytes, screen_->Row(rect.top + y) + std::size_t{rect.left} * kRgba,
                    rowBytes);
    }
    return DecodeResult();
}

bool GifCanvas::DrawRow(std::uint32_t y, const std::uint8_t* indices, const PaletteEntry* table, unsigned colours) {
    if (y >= clippedHeight_) return true;
    std::uint8_t* pixel = screen_->Row(rect_.top + y) + std::size_t{rect_.left} * kRgba;
    bool inTable = true;
    for (std::uint32_t x = 0; x < clippedWidth_; ++x, pixel += kRgba) {
        const unsigned index = indices[x];
        if (static_cast<int>(index) == control_.transparent) continue;
        if (index < colours) {
            PutPixel(pixel, table[index]);
        } else {
            PutPixel(pixel, PaletteEntry{0, 0, 0, 255});
            inTable = false;
        }
    }
    return inTable;
}

void GifCanvas::EndFrame() {
    const std::size_t rowBytes = std::size_t{clippedWidth_} * kRgba;
    if (control_.disposal == 2) {
        for (std::uint32_t y = 0; y < clippedHeight_; ++y) {
            std::uint8_t* pixel = screen_->Row(rect_.top + y) + std::size_t{rect_.left} * kRgba;
            for (std::uint32_t x = 0; x < clippedWidth_; ++x, pixel += kRgba) PutPixel(pixel, clear_);
        }
    } else if (control_.disposal == 3 && !saved_.empty()) {
        for (std::uint32_t y = 0; y < clippedHeight_; ++y) {
            std::memcpy(screen_->Row(rect_.top + y) + std::size_t{rect_.left} * kRgba, saved_.data() + y * rowBytes,
                        rowBytes);
        }
    }
    saved_.clear();
}

}  // namespace zuzuviz::codecs
