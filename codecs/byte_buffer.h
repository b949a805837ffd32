// The bytes of a file being read or written, in one block that keeps its
// capacity from file to file.  Unlike std::vector it never fills the room
// it grows by, so pages no file reaches are never backed by memory: room
// for the largest stream a JPEG encoder may write costs only what it
// writes.  Its members are named as std::vector's, so that code reading a
// file can fill either.
#ifndef ZUZUVIZ_CODECS_BYTE_BUFFER_H
#define ZUZUVIZ_CODECS_BYTE_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zuzuviz::codecs {

class ByteBuffer {
  public:
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() = default;

    // Makes the buffer `bytes` long: the bytes it held are kept up to the
    // shorter length, those added are not set.  Growing past the capacity
    // takes a new block (after clear(), the old one is freed first).
    // Throws std::bad_alloc, leaving the bytes the buffer held.
    void resize(std::size_t bytes);
    void clear() { size_ = 0; }
    // The `count` bytes at `first` (which must not lie in this buffer).
    void assign(const std::uint8_t* first, std::size_t count);

    std::uint8_t* data() { return block_.get(); }
    const std::uint8_t* data() const { return block_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }

  private:
    struct BlockDeleter {
        void operator()(std::uint8_t* block) const;
    };

    std::unique_ptr<std::uint8_t, BlockDeleter> block_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace zuzuviz::codecs

#endif
