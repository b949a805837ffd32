// DIBImage: construction, ownership of the held block, and the accessors.
#include <cstring>

#include "dib/dib_layout.h"
#include "image/dib_image.h"

namespace zuzuviz {
namespace {

constexpr std::uint32_t kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);
constexpr LONG kPelsPerMeterAt150Dpi = 5906;

}  // namespace

DIBImage::~DIBImage() { DIBImage::Free(); }

std::size_t DIBImage::HeldBlockBytes() const {
    HGLOBAL handle = GlobalHandle(block_);
    return handle == nullptr ? SIZE_MAX : GlobalSize(handle);
}

const BITMAPINFOHEADER* DIBImage::HeldHeader() const {
    if (block_ == nullptr || HeldBlockBytes() < kInfoHeaderBytes) return nullptr;
    return reinterpret_cast<const BITMAPINFOHEADER*>(block_);
}

bool DIBImage::HeldBlockHolds(const PackedDibLayout& layout) const {
    return block_ != nullptr && layout.totalBytes <= HeldBlockBytes();
}

int DIBImage::BeginAccess() {
    if (block_ == nullptr) return 1;  // the accessors answer an image without pixels
    const BITMAPINFOHEADER* header = HeldHeader();
    if (header == nullptr) return 0;
    if (header->biBitCount != 24) return 0;
    if (header->biWidth <= 0 || header->biHeight <= 0) return 1;  // no row to walk
    PackedDibLayout layout;
    if (DescribePackedDib(*header, &layout) != LayoutFault::None) return 0;
    return HeldBlockHolds(layout) ? 1 : 0;
}

void DIBImage::GetChannelOffsets(std::int16_t* red, std::int16_t* green, std::int16_t* blue, std::int16_t* fourth) {
    *red = 2;
    *green = 1;
    *blue = 0;
    *fourth = 3;
}

std::int16_t DIBImage::GetBytesPerPixel() { return 3; }

std::uint8_t* DIBImage::GetBits() {
    const BITMAPINFOHEADER* header = HeldHeader();
    if (header == nullptr) return nullptr;
    return block_ + header->biSize + 4 * static_cast<std::size_t>(header->biClrUsed);
}

std::uint32_t DIBImage::GetRowStride() {
    const BITMAPINFOHEADER* header = HeldHeader();
    return header == nullptr ? 0 : RowStride(header->biBitCount, header->biWidth);
}

std::int32_t DIBImage::GetHeight() {
    const BITMAPINFOHEADER* header = HeldHeader();
    return header == nullptr ? 0 : header->biHeight;
}

std::int32_t DIBImage::GetWidth() {
    const BITMAPINFOHEADER* header = HeldHeader();
    return header == nullptr ? 0 : header->biWidth;
}

std::uint8_t* DIBImage::GetRow(std::int32_t row) {
    if (block_ == nullptr) return nullptr;
    if (row >= GetHeight() || row < 0) return nullptr;
    return GetBits() + static_cast<std::size_t>(row) * GetRowStride();
}

void DIBImage::Create(std::int32_t width, std::int32_t height, std::uint16_t bitCount) {
    Free();
    // Unlike the bare header arithmetic, refuse what cannot be laid out.
    BITMAPINFOHEADER header;
    PackedDibLayout layout;
    if (height < 0 || NewInfoHeader(width, height, bitCount, 0, &header, &layout) != LayoutFault::None) return;
    header.biXPelsPerMeter = kPelsPerMeterAt150Dpi;
    header.biYPelsPerMeter = kPelsPerMeterAt150Dpi;

    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, layout.totalBytes);
    if (handle == nullptr) return;
    if (!AttachHandle(handle)) {
        GlobalFree(handle);
        return;
    }
    std::memcpy(block_, &header, sizeof header);
}

int DIBImage::IsValid() { return block_ != nullptr ? 1 : 0; }

HGLOBAL DIBImage::GetHandle() { return block_ == nullptr ? nullptr : GlobalHandle(block_); }

BITMAPINFOHEADER* DIBImage::GetHeader() { return reinterpret_cast<BITMAPINFOHEADER*>(block_); }

int DIBImage::GetBitCount() {
    const BITMAPINFOHEADER* header = HeldHeader();
    return header == nullptr ? 0 : header->biBitCount;
}

int DIBImage::Detach() {
    if (block_ == nullptr) return 0;
    block_ = nullptr;
    return 1;
}

int DIBImage::AttachHandle(HGLOBAL handle) {
    if (handle == nullptr) return 0;
    Free();
    block_ = static_cast<unsigned char*>(GlobalLock(handle));
    return block_ != nullptr ? 1 : 0;
}

int DIBImage::AttachPointer(void* pointer) {
    if (pointer == nullptr) return 0;
    Free();
    block_ = static_cast<unsigned char*>(pointer);
    return 1;
}

void DIBImage::Free() {
    if (block_ == nullptr) return;
    HGLOBAL handle = GlobalHandle(block_);
    if (handle != nullptr) {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    block_ = nullptr;
}

}  // namespace zuzuviz
