// The BMP writer: a file header, then the block as it stands.
//
// The block is checked before the file is created: one whose header
// promises more bytes than the block holds is refused, and no file is
// created or touched.  The one field the file gets otherwise than the block
// holds it is biClrUsed of a block with colour masks, which counts the
// masks in the block and not in the file (dib/bmp_compression.h).
#include <cstring>

#include "dib/bmp_compression.h"
#include "dib/bmp_file.h"
#include "dib/dib_layout.h"

namespace zuzuviz {
namespace {

constexpr WORD kFileSignature = 0x4D42;  // "BM"
constexpr std::uint32_t kFileHeaderBytes = sizeof(BITMAPFILEHEADER);
constexpr std::uint32_t kInfoHeaderBytes = sizeof(BITMAPINFOHEADER);

// What goes to the file: the file header, the bitmap header as the file
// has it, and how many bytes of the block in all (header, biClrUsed
// entries and the bits as stored).
struct FilePlan {
    BITMAPFILEHEADER fileHeader;
    BITMAPINFOHEADER infoHeader;
    bool headerRewritten = false;
    std::uint32_t blockBytes = 0;
};

// False when the header is unusable or promises more than the block holds.
bool PlanFile(const std::uint8_t* block, std::size_t blockBytes, FilePlan* plan) {
    if (blockBytes < kInfoHeaderBytes) return false;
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
    // bfOffBits counts the masks: they lie between the header and the bits.
    std::memset(&plan->fileHeader, 0, sizeof plan->fileHeader);
    plan->fileHeader.bfType = kFileSignature;
    plan->fileHeader.bfSize = fileBytes;
    plan->fileHeader.bfOffBits = bitsOffset;
    plan->infoHeader = header;
    const std::uint32_t masks = MasksInBlock(header);
    plan->infoHeader.biClrUsed -= masks;
    plan->headerRewritten = masks != 0;
    plan->blockBytes = layout.totalBytes;
    return true;
}

// True only when the call succeeds and every byte was written.
bool WriteAll(HANDLE file, const void* bytes, std::uint32_t count) {
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, nullptr) != FALSE && written == count;
}

// The block after the file header: in one write as it stands, or, when the
// file's header differs from the block's, that header and then the rest.
bool WriteBlock(HANDLE file, const FilePlan& plan, const std::uint8_t* block) {
    if (!plan.headerRewritten) return WriteAll(file, block, plan.blockBytes);
    return WriteAll(file, &plan.infoHeader, kInfoHeaderBytes) &&
           WriteAll(file, block + kInfoHeaderBytes, plan.blockBytes - kInfoHeaderBytes);
}

int WriteBmpFile(const char* fileName, const FilePlan& plan, const std::uint8_t* block) {
    HANDLE file = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    const bool written = WriteAll(file, &plan.fileHeader, kFileHeaderBytes) && WriteBlock(file, plan, block);
    CloseHandle(file);
    return written ? 1 : 0;
}

}  // namespace

int WriteDIBToFile(const char* fileName, HGLOBAL dib) {
    if (dib == nullptr || fileName == nullptr) return 0;
    const auto* block = static_cast<const std::uint8_t*>(GlobalLock(dib));
    if (block == nullptr) return 0;
    FilePlan plan;
    int result = 0;
    if (PlanFile(block, GlobalSize(dib), &plan)) result = WriteBmpFile(fileName, plan, block);
    GlobalUnlock(dib);
    return result;
}

}  // namespace zuzuviz
