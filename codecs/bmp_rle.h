// Run-length BMP data (RLE8 and RLE4) walked pixel by pixel: runs of one
// index (two alternating ones in RLE4), literal runs padded to 16 bits,
// and the escapes for end of line, end of picture and a move right and
// up.  Pixels that no run reaches are skipped.  Data that reaches past
// the end of a row (a run or a move to the right) or of the picture (a
// move up past the last row, runs after it) is damage; the pixels past
// the end of a row are dropped and a move stops at the edge, as the peers
// read such files.
#ifndef ZUZUVIZ_CODECS_BMP_RLE_H
#define ZUZUVIZ_CODECS_BMP_RLE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zuzuviz::codecs {

struct RleWalk {
    std::uint64_t pixelsWritten = 0;
    // The data ran out before the end-of-picture escape and before its
    // last row was passed.
    bool truncated = false;
    bool pastRow = false;
    bool pastPicture = false;
};

// Calls put(x, row, index) for each pixel the data sets, row 0 being the
// first one stored; each pixel is set at most once.  The walk takes two
// bytes or more a step, so it ends within size / 2 steps.
template <typename Put>
RleWalk WalkRle(const std::uint8_t* data, std::size_t size, std::uint32_t width, std::uint32_t rows, bool fourBit,
                Put&& put) {
    RleWalk walk;
    std::size_t at = 0;
    std::uint32_t x = 0;
    std::uint64_t row = 0;
    const auto index = [fourBit](std::uint8_t byte, unsigned i) -> unsigned {
        if (!fourBit) return byte;
        return i % 2 == 0 ? byte >> 4 : byte & 0x0Fu;
    };
    const auto advance = [&x, &walk, width](std::uint64_t by) {
        if (x + by > width) walk.pastRow = true;
        x = static_cast<std::uint32_t>(std::min<std::uint64_t>(x + by, width));
    };
    while (row < rows) {
        if (size - at < 2) {
            // A last row filled to its end needs no escape after it.
            walk.truncated = !(row + 1 == rows && x == width);
            return walk;
        }
        const unsigned count = data[at];
        const std::uint8_t value = data[at + 1];
        at += 2;
        if (count > 0) {  // a run of `count` pixels
            const std::uint32_t start = x;
            const std::uint32_t end = static_cast<std::uint32_t>(std::min<std::uint64_t>(x + count, width));
            for (unsigned i = 0; x < end; ++i, ++x) put(x, static_cast<std::uint32_t>(row), index(value, i));
            walk.pixelsWritten += end - start;
            if (std::uint64_t{start} + count > width) walk.pastRow = true;
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++row;
                break;
            case 1:  // end of picture
                return walk;
            case 2:  // move right and up
                if (size - at < 2) {
                    walk.truncated = true;
                    return walk;
                }
                advance(data[at]);
                row += data[at + 1];
                if (row >= rows) walk.pastPicture = true;
                at += 2;
                break;
            default: {  // `value` literal pixels, their bytes padded to 16 bits
                const std::size_t bytes = fourBit ? (value + 1u) / 2u : value;
                const std::size_t held = std::min(bytes, size - at);
                const unsigned pixels = fourBit ? static_cast<unsigned>(std::min<std::size_t>(value, 2 * held))
                                                : static_cast<unsigned>(held);
                for (unsigned i = 0; i < pixels; ++i) {
                    if (x < width) {
                        put(x, static_cast<std::uint32_t>(row), index(data[at + (fourBit ? i / 2 : i)], i));
                        ++walk.pixelsWritten;
                    }
                    advance(1);
                }
                if (held < bytes) {
                    walk.truncated = true;
                    return walk;
                }
                at += std::min(bytes + bytes % 2, size - at);
                break;
            }
        }
    }
    // Past the last row only the end-of-line and end-of-picture escapes
    // belong; runs or moves there reach beyond the picture.
    if (size - at >= 2 && data[at] == 0 && data[at + 1] > 1) walk.pastPicture = true;
    if (size - at >= 2 && data[at] != 0) walk.pastPicture = true;
    return walk;
}

}  // namespace zuzuviz::codecs

#endif
