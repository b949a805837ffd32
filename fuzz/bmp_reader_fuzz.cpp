// Feeds arbitrary bytes to the BMP reader through a file.
//
// Beyond surviving the sanitizers, every input must keep three promises:
// - the same bytes embedded further into a file read the same through an
//   open handle, and leave the position as far on (bfOffBits counts from
//   the file header's own first byte);
// - a header the handle reader accepts loads, at the size it describes, and
//   the loaded block writes out and loads back byte for byte (the reader's
//   blocks are complete and zero wherever the file fell short);
// - no global block is left allocated and no file left open.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dib/bmp_file.h"
#include "dib/dib_layout.h"
#include "platform/test_controls.h"

namespace {

namespace fs = std::filesystem;
using zuzuviz::test_controls::LiveFileHandles;
using zuzuviz::test_controls::LiveGlobalBlocks;

// A header may ask for up to 2 GiB of bits that the file does not hold.
// Such inputs are read up to the bits only: allocating, poisoning and
// writing gigabytes would stall the search, and the code that grows the
// block does not depend on its size.
constexpr std::uint32_t kLoadLimit = std::uint32_t{8} << 20;
constexpr std::uint32_t kEmbedOffset = 37;

[[noreturn]] void Broken(const char* promise) {
    std::fprintf(stderr, "bmp_reader_fuzz: broken promise: %s\n", promise);
    std::abort();
}

// A private folder for this process's files, removed at exit.
class Workspace {
public:
    Workspace() {
        std::random_device entropy;
        folder_ = fs::temp_directory_path() /
                  ("zuzuviz-fuzz-" + std::to_string(entropy()) + std::to_string(entropy()));
        fs::create_directories(folder_);
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string Path(const char* name) const { return (folder_ / name).string(); }

private:
    fs::path folder_;
};

void WriteBytes(const std::string& path, std::size_t skip, const std::uint8_t* data,
                std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::vector<char> prefix(skip, '\x5A');
    out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Broken("the input file could be written");
}

std::vector<std::uint8_t> BlockBytes(HGLOBAL block) {
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
    if (bytes == nullptr) Broken("a returned block can be locked");
    std::vector<std::uint8_t> copy(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    return copy;
}

// ReadDIBFromHandle at `offset` of the file; *position is where it left it,
// counted from `offset`.
HGLOBAL ReadAt(const std::string& path, std::uint32_t offset, std::uint64_t* position) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) Broken("the input file can be opened");
    SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN);
    HGLOBAL dib = zuzuviz::ReadDIBFromHandle(file);
    LONG high = 0;
    const DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    *position =
        ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low) - offset;
    CloseHandle(file);
    return dib;
}

// The size LoadDIBFromFile grows a block from ReadDIBFromHandle to.
std::uint32_t FinishedBytes(HGLOBAL dib) {
    BITMAPINFOHEADER header;
    const std::vector<std::uint8_t> bytes = BlockBytes(dib);
    if (bytes.size() < sizeof header) Broken("a block holds its header");
    std::memcpy(&header, bytes.data(), sizeof header);
    zuzuviz::PackedDibLayout layout;
    if (zuzuviz::DescribeStoredDib(header, &layout) != zuzuviz::LayoutFault::None) {
        Broken("a block from the reader can be laid out");
    }
    return layout.totalBytes;
}

void CheckRoundTrip(HGLOBAL loaded, const std::string& written) {
    if (zuzuviz::WriteDIBToFile(written.c_str(), loaded) != 1)
        Broken("a loaded block can be written");
    HGLOBAL reloaded = zuzuviz::LoadDIBFromFile(written.c_str());
    if (reloaded == nullptr) Broken("a written block loads again");
    if (BlockBytes(reloaded) != BlockBytes(loaded))
        Broken("a written block loads back byte for byte");
    GlobalFree(reloaded);
}

void Check(const Workspace& workspace) {
    const std::string plain = workspace.Path("plain.bmp");
    std::uint64_t plainPosition = 0;
    std::uint64_t embeddedPosition = 0;
    HGLOBAL fromPlain = ReadAt(plain, 0, &plainPosition);
    HGLOBAL fromEmbedded = ReadAt(workspace.Path("embedded.bin"), kEmbedOffset, &embeddedPosition);
    if ((fromPlain == nullptr) != (fromEmbedded == nullptr))
        Broken("an embedded image reads alike");
    if (fromPlain == nullptr) {
        if (zuzuviz::LoadDIBFromFile(plain.c_str()) != nullptr)
            Broken("a refused header stays refused");
        return;
    }
    const std::vector<std::uint8_t> table = BlockBytes(fromPlain);
    if (BlockBytes(fromEmbedded) != table) Broken("an embedded image reads the same bytes");
    if (embeddedPosition != plainPosition) Broken("an embedded image leaves the same position");
    const std::uint32_t finishedBytes = FinishedBytes(fromPlain);
    GlobalFree(fromPlain);
    GlobalFree(fromEmbedded);
    if (finishedBytes > kLoadLimit) return;

    HGLOBAL loaded = zuzuviz::LoadDIBFromFile(plain.c_str());
    if (loaded == nullptr) Broken("a readable header loads");
    if (GlobalSize(loaded) != finishedBytes) Broken("a loaded block has its full size");
    const std::vector<std::uint8_t> whole = BlockBytes(loaded);
    if (!std::equal(table.begin(), table.end(), whole.begin())) {
        Broken("a loaded block begins with what the handle reader read");
    }
    CheckRoundTrip(loaded, workspace.Path("written.bmp"));
    GlobalFree(loaded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Workspace workspace;
    WriteBytes(workspace.Path("plain.bmp"), 0, data, size);
    WriteBytes(workspace.Path("embedded.bin"), kEmbedOffset, data, size);
    const std::size_t blocks = LiveGlobalBlocks();
    const std::size_t files = LiveFileHandles();
    Check(workspace);
    if (LiveGlobalBlocks() != blocks) Broken("no block is left allocated");
    if (LiveFileHandles() != files) Broken("no file is left open");
    return 0;
}
