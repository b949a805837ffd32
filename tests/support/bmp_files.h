// Builders for BMP files as bytes, a private temporary folder, and a test
// base that checks that no block is left allocated and no file left open.
#ifndef ZUZUVIZ_TESTS_SUPPORT_BMP_FILES_H
#define ZUZUVIZ_TESTS_SUPPORT_BMP_FILES_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace zuzuviz::testing {

using Bytes = std::vector<std::uint8_t>;

template <typename T>
Bytes AsBytes(const T& value) {
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts);

// `count` bytes that differ from their neighbours: (seed + 7 x i) mod 256.
Bytes Pattern(std::size_t count, std::uint8_t seed = 1);

// A 14-byte file header; bfSize as given (readers ignore it).
Bytes FileHeaderBytes(std::uint32_t offBits, std::uint32_t size = 0);

// A 12-byte core header.
Bytes CoreHeaderBytes(std::uint16_t width, std::uint16_t height, std::uint16_t bitCount);

// `count` distinct colour-table entries, 4 or 3 bytes each.
Bytes QuadTable(std::size_t count);
Bytes TripleTable(std::size_t count);

std::vector<RGBQUAD> Quads(const Bytes& table);

// Colour masks as a file stores them after a 40-byte header: 4 bytes each.
Bytes MaskBytes(std::initializer_list<std::uint32_t> masks);

// A 3 x 2 picture whose 40-byte header says BI_BITFIELDS or
// BI_ALPHABITFIELDS, with its masks and `entries` colour-table entries.
struct MaskedPicture {
    const char* name;
    std::uint16_t bitCount;
    DWORD compression;
    Bytes masks;
    std::uint32_t entries;

    // The header as a file has it (biClrUsed counts the entries only).
    BITMAPINFOHEADER Header() const;
    Bytes Bits() const;
    // The file: file header, header, masks, table, `gap` bytes of 0xEE that
    // bfOffBits skips, then the bits.
    Bytes File(std::size_t gap = 0) const;
};

// 5-6-5, 5-5-5 with masks, 32 bits with masks, with an alpha mask, and
// masks before a colour table.
const std::vector<MaskedPicture>& MaskedPictures();

// A folder of its own under the system's temporary folder, removed with
// everything in it at the end of its life.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string Path(const std::string& name) const;

  private:
    std::string folder_;
};

// Writes the file, replacing any file of that name.
void WriteFileBytes(const std::string& path, const Bytes& bytes);
Bytes ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);

// A test with a temporary folder that fails when it leaves a global block
// allocated or a file open (where the test controls can count them).
class FileTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return folder_.Path(name); }

    TempFolder folder_;

  private:
    std::size_t blocksBefore_ = 0;
    std::size_t filesBefore_ = 0;
};

}  // namespace zuzuviz::testing

#endif
