// Builders and probes for packed DIBs in global memory, shared by the suites.
#ifndef ZUZUVIZ_TESTS_SUPPORT_DIB_FIXTURES_H
#define ZUZUVIZ_TESTS_SUPPORT_DIB_FIXTURES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/test_controls.h"
#include "platform/win32.h"

namespace zuzuviz::testing {

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool operator==(const Rgb& other) const { return red == other.red && green == other.green && blue == other.blue; }
};

// A 40-byte info header; biSizeImage is stride x |height| unless given.
BITMAPINFOHEADER InfoHeader(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::uint32_t clrUsed = 0);

// A new unlocked block holding the header (biSize bytes: `header` padded with
// zero bytes beyond 40), the colour table and the bits, then `extraBytes`
// zero bytes.
HGLOBAL NewPackedDib(const BITMAPINFOHEADER& header, const std::vector<RGBQUAD>& colors,
                     const std::vector<std::uint8_t>& bits, std::size_t extraBytes = 0);

// A 24-bit bottom-up block whose pixel x of stored row y is pixel(x, y).
HGLOBAL NewDib24(std::int32_t width, std::int32_t height, const std::function<Rgb(int x, int y)>& pixel);

// Pixel x of stored row y of a 24-bit block.
Rgb PixelAt(HGLOBAL dib, int x, int y);

// Every byte of the block.
std::vector<std::uint8_t> BlockBytes(HGLOBAL block);

unsigned LockCount(HGLOBAL block);

// A lock held for the length of a scope.
class LockedBlock {
  public:
    explicit LockedBlock(HGLOBAL block);
    ~LockedBlock();
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    std::uint8_t* bytes() const { return bytes_; }
    BITMAPINFOHEADER* header() const { return reinterpret_cast<BITMAPINFOHEADER*>(bytes_); }

  private:
    HGLOBAL block_;
    std::uint8_t* bytes_;
};

// Frees a block at the end of a scope, whatever its lock count.
class OwnedBlock {
  public:
    explicit OwnedBlock(HGLOBAL block = nullptr) : block_(block) {}
    ~OwnedBlock() {
        if (block_ != nullptr) GlobalFree(block_);
    }
    OwnedBlock(const OwnedBlock&) = delete;
    OwnedBlock& operator=(const OwnedBlock&) = delete;
    HGLOBAL get() const { return block_; }
    HGLOBAL release() {
        HGLOBAL block = block_;
        block_ = nullptr;
        return block;
    }

  private:
    HGLOBAL block_;
};

// Arms one fault for the length of a scope; disarms every fault at its end.
class ScopedFault {
  public:
    ScopedFault(test_controls::PlatformCall call, unsigned n) { test_controls::FailNthCall(call, n); }
    ~ScopedFault() { test_controls::ClearFaults(); }
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
};

}  // namespace zuzuviz::testing

// Skips a test that needs the platform's test controls (not on Windows).
#define ZUZUVIZ_REQUIRE_TEST_CONTROLS()                                          \
    do {                                                                         \
        if (!::zuzuviz::test_controls::Available())                              \
            GTEST_SKIP() << "needs the platform test controls (not on Windows)"; \
    } while (0)

// Skips a test of behaviour that only our own platform layer guarantees
// (opaque handles, zero fill, refusing to move a locked block).
#define ZUZUVIZ_REQUIRE_STAND_IN() ZUZUVIZ_REQUIRE_TEST_CONTROLS()

#endif
