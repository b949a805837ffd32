// DIBImage persistence: loading and saving BMP files, and the frame in which
// a derived class's encoder writes an encoded file.
#include <cstdlib>

#include "dib/bmp_file.h"
#include "image/dib_image.h"

namespace zuzuviz {
namespace {

// What an encoder is offered as its buffer size.
constexpr std::uint32_t kEncodeSizeHint = 100000;

// Creates or empties the file and writes `size` bytes to it with one call.
// False when the file cannot be created or not every byte was written; a
// file created before a failed write stays.
bool WriteWholeFile(const char* fileName, const std::uint8_t* bytes, std::uint32_t size) {
    if (fileName == nullptr) return false;
    HANDLE file = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool complete = WriteFile(file, bytes, size, &written, nullptr) != FALSE && written == size;
    CloseHandle(file);
    return complete;
}

}  // namespace

// The held block is released first, whatever happens next.  A loaded block
// comes unlocked from the reader; the image takes it over with one lock.
int DIBImage::LoadFromFile(const char* fileName) {
    Free();
    if (fileName == nullptr) return 0;
    HGLOBAL dib = LoadDIBFromFile(fileName);
    if (dib == nullptr) return 0;
    auto* bytes = static_cast<unsigned char*>(GlobalLock(dib));
    if (bytes == nullptr) {
        GlobalFree(dib);
        return 0;
    }
    block_ = bytes;
    return 1;
}

int DIBImage::SaveToFile(const char* fileName) {
    if (HeldHeader() == nullptr) return 0;
    return WriteDIBToFile(fileName, GlobalHandle(block_));
}

int DIBImage::SaveEncodedToFile(const char* fileName, std::int32_t option1, std::int32_t option2,
                                std::int32_t option3) {
    std::uint8_t* buffer = nullptr;
    std::uint32_t size = kEncodeSizeHint;
    int result = EncodeToMemory(&buffer, &size, option1, option2, option3);
    if (result == 0 && !WriteWholeFile(fileName, buffer, size)) result = -1;
    // The encoder's buffer is ours to release, also when it failed.
    if (buffer != nullptr) std::free(buffer);
    return result;
}

int DIBImage::EncodeToMemory(std::uint8_t**, std::uint32_t*, std::int32_t, std::int32_t, std::int32_t) { return -1; }

}  // namespace zuzuviz
