// BMP files written byte by byte for the decoder's tests: any header form
// (OS/2 1.x core, OS/2 2.x of 16 to 64 bytes, Windows of 40 bytes and
// more), masks, colour tables and bits as given.
#ifndef ZUZUVIZ_TESTS_CLI_BMP_FIXTURES_H
#define ZUZUVIZ_TESTS_CLI_BMP_FIXTURES_H

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zuzuviz::testing {

struct BmpFixture {
    std::uint32_t headerBytes = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    // In the header from 52 bytes on (red, green, blue, then alpha from
    // 56), else written right after a 40-byte one.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint32_t> table;  // 0xRRGGBB entries
    std::uint32_t coloursUsed = 0;     // biClrUsed as written
    std::vector<std::uint8_t> bits;
    bool fileHeader = true;
};

// The file: file header (bfOffBits at the bits), header, masks, table,
// bits.  A core header takes 3-byte table entries and 16-bit sides.
std::vector<std::uint8_t> BmpBytes(const BmpFixture& fixture);

// Stored rows (bottom first for bottom-up files), each padded to 4 bytes.
std::vector<std::uint8_t> PaddedRows(std::initializer_list<std::vector<std::uint8_t>> rows);

// Little-endian 16- and 32-bit pixels, in a row of their own.
std::vector<std::uint8_t> Pixels16(std::initializer_list<std::uint16_t> pixels);
std::vector<std::uint8_t> Pixels32(std::initializer_list<std::uint32_t> pixels);

}  // namespace zuzuviz::testing

#endif
