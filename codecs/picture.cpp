#include "codecs/picture.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "codecs/picture_samples.h"

namespace zuzuviz::codecs {
namespace {

constexpr std::uint32_t kLargestSide = static_cast<std::uint32_t>(INT32_MAX);

bool Multiply(std::size_t a, std::size_t b, std::size_t* product) {
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a) return false;
    *product = a * b;
    return true;
}

}  // namespace

void Picture::BufferDeleter::operator()(std::uint8_t* buffer) const { std::free(buffer); }

Picture::Picture(Picture&& other) noexcept { *this = std::move(other); }

Picture& Picture::operator=(Picture&& other) noexcept {
    if (this != &other) {
        buffer_ = std::move(other.buffer_);
        capacity_ = std::exchange(other.capacity_, 0);
        stride_ = std::exchange(other.stride_, 0);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        channels_ = std::exchange(other.channels_, 0);
        bitsPerSample_ = std::exchange(other.bitsPerSample_, 8);
        info = std::move(other.info);
        other.info = PictureInfo();
    }
    return *this;
}

bool PictureBytes(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bitsPerSample,
                  std::size_t* bytes) {
    if (width > kLargestSide || height > kLargestSide || channels < 1 || channels > 4 ||
        (bitsPerSample != 8 && bitsPerSample != 16)) {
        return false;
    }
    std::size_t stride = 0;
    return Multiply(width, std::size_t{channels} * (bitsPerSample / 8u), &stride) && Multiply(stride, height, bytes);
}

DecodeResult Picture::TakeShape(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bitsPerSample,
                                std::size_t* bytes) {
    Clear();
    if (!PictureBytes(width, height, channels, bitsPerSample, bytes)) {
        return DecodeFailure(DecodeStatus::TooLarge,
                             std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }
    width_ = width;
    height_ = height;
    channels_ = static_cast<std::uint8_t>(channels);
    bitsPerSample_ = static_cast<std::uint8_t>(bitsPerSample);
    stride_ = std::size_t{width} * BytesPerPixel();
    return DecodeResult();
}

namespace {

// A large picture is written through once as it is decoded: in pages of
// 2 MiB that costs a five-hundredth of the faults of 4 KiB ones, which
// several workers decoding at once otherwise queue for.  Only the whole
// huge pages inside the buffer are asked for.
void AskForHugePages([[maybe_unused]] std::uint8_t* buffer, [[maybe_unused]] std::size_t bytes) {
#ifdef __linux__
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 16 * kHugePage) return;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(buffer) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(buffer) + bytes) & ~(kHugePage - 1);
    // Advice only: where the system has none to give, small pages serve.
    if (end > start) (void)madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

}  // namespace

DecodeResult Picture::Allocate(std::uint32_t width, std::uint32_t height, unsigned channels, unsigned bitsPerSample) {
    std::size_t bytes = 0;
    DecodeResult shaped = TakeShape(width, height, channels, bitsPerSample, &bytes);
    if (!shaped.ok()) return shaped;
    if (bytes > capacity_) {
        // The old samples are not wanted: free first, so that the two
        // buffers are never held at once.  malloc, not a zero-filled
        // container, so that untouched pages cost nothing.
        buffer_.reset();
        capacity_ = 0;
        auto* fresh = static_cast<std::uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));
        if (fresh == nullptr) {
            Clear();
            return DecodeFailure(DecodeStatus::OutOfMemory);
        }
        buffer_.reset(fresh);
        capacity_ = bytes;
        AskForHugePages(fresh, bytes);
    }
    return shaped;
}

DecodeResult Picture::AllocateByRows(std::uint32_t width, std::uint32_t height, unsigned channels,
                                     unsigned bitsPerSample) {
    std::size_t bytes = 0;
    return TakeShape(width, height, channels, bitsPerSample, &bytes);
}

DecodeResult Picture::ReserveRows(std::uint32_t rows) {
    if (rows > height_) rows = height_;
    const std::size_t needed = stride_ * rows;  // within ByteCount(), checked when sized
    if (needed <= capacity_) return DecodeResult();
    const std::size_t full = ByteCount();
    std::size_t grown = capacity_ > full / 2 ? full : capacity_ * 2;
    if (grown < needed) grown = needed;
    // realloc keeps the rows already written; a large block is usually
    // remapped rather than copied.
    auto* moved = static_cast<std::uint8_t*>(std::realloc(buffer_.get(), grown));
    if (moved == nullptr) return DecodeFailure(DecodeStatus::OutOfMemory);
    static_cast<void>(buffer_.release());  // realloc has taken the block
    buffer_.reset(moved);
    capacity_ = grown;
    return DecodeResult();
}

void Picture::Clear() {
    width_ = 0;
    height_ = 0;
    stride_ = 0;
    channels_ = 0;
    bitsPerSample_ = 8;
}

void Picture::ReleaseBuffer() {
    Clear();
    buffer_.reset();
    capacity_ = 0;
}

void Picture::SwapPixels(Picture& other) noexcept {
    std::swap(buffer_, other.buffer_);
    std::swap(capacity_, other.capacity_);
    std::swap(stride_, other.stride_);
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(channels_, other.channels_);
    std::swap(bitsPerSample_, other.bitsPerSample_);
}

DecodeResult CopyPicture(const Picture& source, Picture& copy) {
    if (&source == &copy) return DecodeResult();
    copy.Clear();
    if (!source.Empty()) {
        DecodeResult result = copy.Allocate(source.Width(), source.Height(), source.Channels(), source.BitsPerSample());
        if (!result.ok()) return result;
        std::memcpy(copy.Data(), source.Data(), source.ByteCount());
    }
    copy.info = source.info;
    return DecodeResult();
}

bool IsGreyPicture(const Picture& picture) {
    if (picture.ColourChannels() == 1) return true;
    return WithSampleType(picture, [&](auto sample) {
        using Sample = decltype(sample);
        const unsigned channels = picture.Channels();
        const std::size_t samples = std::size_t{picture.Width()} * channels;
        for (std::uint32_t y = 0; y < picture.Height(); ++y) {
            const Sample* pixel = SampleRow<Sample>(picture, y);
            for (std::size_t i = 0; i < samples; i += channels) {
                if (pixel[i] != pixel[i + 1] || pixel[i + 1] != pixel[i + 2]) return false;
            }
        }
        return true;
    });
}

}  // namespace zuzuviz::codecs
