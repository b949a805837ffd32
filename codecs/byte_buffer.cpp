#include "codecs/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace zuzuviz::codecs {

void ByteBuffer::BlockDeleter::operator()(std::uint8_t* block) const { std::free(block); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept { *this = std::move(other); }

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        block_ = std::move(other.block_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void ByteBuffer::resize(std::size_t bytes) {
    if (bytes > capacity_) {
        // malloc, not a filled container: untouched pages cost nothing.
        if (size_ == 0) {
            block_.reset();
            capacity_ = 0;
        }
        auto* grown = static_cast<std::uint8_t*>(std::malloc(bytes));
        if (grown == nullptr) throw std::bad_alloc();
        if (size_ > 0) std::memcpy(grown, block_.get(), size_);
        block_.reset(grown);
        capacity_ = bytes;
    }
    size_ = bytes;
}

void ByteBuffer::assign(const std::uint8_t* first, std::size_t count) {
    clear();
    resize(count);
    if (count > 0) std::memcpy(block_.get(), first, count);
}

}  // namespace zuzuviz::codecs
