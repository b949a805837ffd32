// The BMP writer: a file header, then the block as it stands.
//
// The block is checked before the file is created: one whose header
// promises more bytes than the block holds is refused, and no file is
// created or touched.
#include <cstring>

#include "dib/bmp_file.h"
#include "dib/dib_layout.h"

namespace zuzuviz {
namespace {

constexpr WORD kFileSignature = 0x4D42;  // "BM"
constexpr std::uint32_t kFileHeaderBytes = sizeof(BITMAPFILEHEADER);

// The file header for a block of `blockBytes` bytes, and how many of them
// the file takes: header, biClrUsed entries and the bits as stored.  False
// when the header is unusable or promises more than the block holds.
bool PlanFile(const std::uint8_t* block, std::size_t blockBytes, BITMAPFILEHEADER* fileHeader,
              std::uint32_t* writtenBytes) {
    if (blockBytes < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, block, sizeof header);
    PackedDibLayout layout;
    std::uint32_t fileBytes = 0;
    std::uint32_t bitsOffset = 0;
    if (DescribeStoredDib(header, &layout) != LayoutFault::None || layout.totalBytes > blockBytes ||
        !CheckedAdd(layout.totalBytes, kFileHeaderBytes, &fileBytes) ||
        !CheckedAdd(layout.pixelOffset, kFileHeaderBytes, &bitsOffset)) {
        return false;
    }
    std::memset(fileHeader, 0, sizeof *fileHeader);
    fileHeader->bfType = kFileSignature;
    fileHeader->bfSize = fileBytes;
    fileHeader->bfOffBits = bitsOffset;
    *writtenBytes = layout.totalBytes;
    return true;
}

// True only when the call succeeds and every byte was written.
bool WriteAll(HANDLE file, const void* bytes, std::uint32_t count) {
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, nullptr) != FALSE && written == count;
}

int WriteBmpFile(const char* fileName, const BITMAPFILEHEADER& fileHeader,
                 const std::uint8_t* block, std::uint32_t blockBytes) {
    HANDLE file =
        CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    const bool written =
        WriteAll(file, &fileHeader, kFileHeaderBytes) && WriteAll(file, block, blockBytes);
    CloseHandle(file);
    return written ? 1 : 0;
}

}  // namespace

int WriteDIBToFile(const char* fileName, HGLOBAL dib) {
    if (dib == nullptr || fileName == nullptr) return 0;
    const auto* block = static_cast<const std::uint8_t*>(GlobalLock(dib));
    if (block == nullptr) return 0;
    BITMAPFILEHEADER fileHeader;
    std::uint32_t blockBytes = 0;
    int result = 0;
    if (PlanFile(block, GlobalSize(dib), &fileHeader, &blockBytes)) {
        result = WriteBmpFile(fileName, fileHeader, block, blockBytes);
    }
    GlobalUnlock(dib);
    return result;
}

}  // namespace zuzuviz
