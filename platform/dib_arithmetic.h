// The packed-DIB row stride and the checked 32-bit arithmetic that sizes
// blocks and pictures, in one header that every layer can include: the
// GDI stand-in needs it as much as the BMP files and the image do.
// Header-only, so that the Windows build, which has no stand-in sources,
// gets it too.
#ifndef ZUZUVIZ_PLATFORM_DIB_ARITHMETIC_H
#define ZUZUVIZ_PLATFORM_DIB_ARITHMETIC_H

#include <cstdint>

namespace zuzuviz {

// The stride rule exactly as the format states it, in unsigned 32-bit
// arithmetic: ((bitCount x width + 31) / 32) x 4.  It wraps for absurd
// widths; use CheckedRowStride before sizing or walking anything.
inline std::uint32_t RowStride(std::uint16_t bitCount, std::int32_t width) {
    const std::uint32_t bits = static_cast<std::uint32_t>(bitCount) * static_cast<std::uint32_t>(width);
    return (bits + 31u) / 32u * 4u;
}

// The stride in exact arithmetic.  False for a negative width or a stride
// that does not fit in 32 bits.
inline bool CheckedRowStride(std::uint16_t bitCount, std::int32_t width, std::uint32_t* stride) {
    if (width < 0) return false;
    // At most 65535 x (2^31 - 1) bits: the 64-bit sum cannot wrap.
    const std::uint64_t bits = static_cast<std::uint64_t>(bitCount) * static_cast<std::uint64_t>(width);
    const std::uint64_t bytes = (bits + 31u) / 32u * 4u;
    if (bytes > UINT32_MAX) return false;
    *stride = static_cast<std::uint32_t>(bytes);
    return true;
}

inline bool CheckedAdd(std::uint32_t a, std::uint32_t b, std::uint32_t* sum) {
    if (a > UINT32_MAX - b) return false;
    *sum = a + b;
    return true;
}

inline bool CheckedMultiply(std::uint32_t a, std::uint32_t b, std::uint32_t* product) {
    const std::uint64_t wide = static_cast<std::uint64_t>(a) * b;
    if (wide > UINT32_MAX) return false;
    *product = static_cast<std::uint32_t>(wide);
    return true;
}

// |height| without the overflow of negating INT32_MIN.
inline std::uint32_t AbsoluteRows(std::int32_t height) {
    return height < 0 ? 0u - static_cast<std::uint32_t>(height) : static_cast<std::uint32_t>(height);
}

}  // namespace zuzuviz

#endif
