// Rewriting interleaved bytes through one 256-entry table per byte offset of
// a pixel, 64 bytes at a time with the AVX-512 VBMI byte permutes: a table
// lives in four registers and two permutes and a select look up 64 bytes.
// Callers check HasWideByteLookup() first and keep a portable loop beside.
#ifndef ZUZUVIZ_TONE_BYTE_LOOKUP_H
#define ZUZUVIZ_TONE_BYTE_LOOKUP_H

#include <cstddef>
#include <cstdint>

namespace zuzuviz::detail {

// table[k] rewrites the byte at offset k of every pixel; null leaves it.
struct PixelByteTables {
    int step = 3;  // bytes a pixel, 1 to 4
    const std::uint8_t* table[4] = {nullptr, nullptr, nullptr, nullptr};
};

// Rewrites the `pixels` pixels that start at `first`.  Reads and writes no
// byte past the last pixel (the tail goes through masked loads and stores).
void MapBytesWide(std::uint8_t* first, std::size_t pixels, const PixelByteTables& tables);

}  // namespace zuzuviz::detail

#endif
