#include "tests/support/bmp_files.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/test_controls.h"

namespace zuzuviz::testing {
namespace fs = std::filesystem;

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Bytes Pattern(std::size_t count, std::uint8_t seed) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return bytes;
}

Bytes FileHeaderBytes(std::uint32_t offBits, std::uint32_t size) {
    BITMAPFILEHEADER header;
    std::memset(&header, 0, sizeof header);
    header.bfType = 0x4D42;
    header.bfSize = size;
    header.bfOffBits = offBits;
    return AsBytes(header);
}

Bytes CoreHeaderBytes(std::uint16_t width, std::uint16_t height, std::uint16_t bitCount) {
    BITMAPCOREHEADER header;
    header.bcSize = sizeof header;
    header.bcWidth = width;
    header.bcHeight = height;
    header.bcPlanes = 1;
    header.bcBitCount = bitCount;
    return AsBytes(header);
}

namespace {
Bytes Table(std::size_t count, std::size_t entryBytes) {
    Bytes table;
    for (std::size_t i = 0; i < count; ++i) {
        table.push_back(static_cast<std::uint8_t>(i));          // blue
        table.push_back(static_cast<std::uint8_t>(255 - i));    // green
        table.push_back(static_cast<std::uint8_t>(i * 3 + 1));  // red
        if (entryBytes == 4) table.push_back(0);
    }
    return table;
}
}  // namespace

Bytes QuadTable(std::size_t count) { return Table(count, 4); }
Bytes TripleTable(std::size_t count) { return Table(count, 3); }

std::vector<RGBQUAD> Quads(const Bytes& table) {
    std::vector<RGBQUAD> quads(table.size() / 4);
    if (!quads.empty()) std::memcpy(quads.data(), table.data(), 4 * quads.size());
    return quads;
}

Bytes MaskBytes(std::initializer_list<std::uint32_t> masks) {
    Bytes bytes;
    for (std::uint32_t mask : masks) {
        const Bytes one = AsBytes(mask);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

BITMAPINFOHEADER MaskedPicture::Header() const {
    BITMAPINFOHEADER header;
    std::memset(&header, 0, sizeof header);
    header.biSize = sizeof header;
    header.biWidth = 3;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = compression;
    header.biSizeImage = (bitCount * 3 + 31) / 32 * 4 * 2;
    header.biClrUsed = entries;
    return header;
}

Bytes MaskedPicture::Bits() const { return Pattern(Header().biSizeImage, 29); }

Bytes MaskedPicture::File(std::size_t gap) const {
    const Bytes table = QuadTable(entries);
    const Bytes bits = Bits();
    const std::size_t offBits = 14 + 40 + masks.size() + table.size() + gap;
    return Join(
        {FileHeaderBytes(static_cast<std::uint32_t>(offBits), static_cast<std::uint32_t>(offBits + bits.size())),
         AsBytes(Header()), masks, table, Bytes(gap, 0xEE), bits});
}

const std::vector<MaskedPicture>& MaskedPictures() {
    constexpr DWORD kAlphaBitFields = 6;
    static const std::vector<MaskedPicture> pictures = {
        {"5-6-5", 16, BI_BITFIELDS, MaskBytes({0xF800, 0x07E0, 0x001F}), 0},
        {"5-5-5 with masks", 16, BI_BITFIELDS, MaskBytes({0x7C00, 0x03E0, 0x001F}), 0},
        {"32 bits with masks", 32, BI_BITFIELDS, MaskBytes({0xFF0000, 0xFF00, 0xFF}), 0},
        {"an alpha mask", 32, kAlphaBitFields, MaskBytes({0xFF0000, 0xFF00, 0xFF, 0xFF000000}), 0},
        {"masks and a palette", 16, BI_BITFIELDS, MaskBytes({0x7C00, 0x03E0, 0x001F}), 4},
    };
    return pictures;
}

TempFolder::TempFolder() {
    static std::atomic<unsigned> serial{0};
    std::random_device entropy;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string name =
        "zuzuviz-test-" + std::to_string(entropy()) + "-" + std::to_string(now) + "-" + std::to_string(serial++);
    const fs::path folder = fs::temp_directory_path() / name;
    if (!fs::create_directory(folder)) throw std::runtime_error("cannot make " + folder.string());
    folder_ = folder.string();
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string TempFolder::Path(const std::string& name) const { return (fs::path(folder_) / name).string(); }

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) { return fs::exists(path); }

void FileTest::SetUp() {
    blocksBefore_ = test_controls::LiveGlobalBlocks();
    filesBefore_ = test_controls::LiveFileHandles();
}

void FileTest::TearDown() {
    test_controls::ClearFaults();
    EXPECT_EQ(test_controls::LiveGlobalBlocks(), blocksBefore_) << "a global block was left allocated";
    EXPECT_EQ(test_controls::LiveFileHandles(), filesBefore_) << "a file was left open";
}

}  // namespace zuzuviz::testing
