// Feeds arbitrary bytes to the BMP reader through a file.
//
// Beyond surviving the sanitizers, every input must keep these promises:
// - the same bytes embedded further into a file read the same through an
//   open handle, and leave the position as far on (bfOffBits counts from
//   the file header's own first byte);
// - what a header makes the reader allocate is bounded by the file: room
//   for colours beyond the 65535 entries (and 4 masks) that can be read
//   only as far as the file reaches, uncompressed bits no more than the
//   geometry needs, compressed bits no more than the file holds;
// - a header the handle reader accepts loads, into a block exactly as long
//   as its header says, and the loaded block writes out and loads back byte
//   for byte (the reader's blocks are complete and zero wherever the file
//   fell short);
// - no global block is left allocated and no file left open.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dib/bmp_compression.h"
#include "dib/bmp_file.h"
#include "dib/dib_layout.h"
#include "fuzz/fuzz_support.h"
#include "platform/test_controls.h"

namespace {

using zuzuviz::fuzzing::BlockBytes;
using zuzuviz::fuzzing::Workspace;
using zuzuviz::test_controls::LiveFileHandles;
using zuzuviz::test_controls::LiveGlobalBlocks;

// A header may ask for up to 2 GiB of uncompressed bits that the file does
// not hold.  Such inputs are read up to the bits only: allocating,
// poisoning and writing gigabytes would stall the search, and the code
// that grows the block does not depend on its size.
constexpr std::uint32_t kLoadLimit = std::uint32_t{8} << 20;
constexpr std::uint32_t kEmbedOffset = 37;
// The most colour-table room a header gets without the file's backing.
constexpr std::uint64_t kReadableTableBytes = 4 * (65535 + 4);

[[noreturn]] void Broken(const char* promise) { zuzuviz::fuzzing::Broken("bmp_reader_fuzz", promise); }

void WriteBytes(const std::string& path, std::size_t skip, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::vector<char> prefix(skip, '\x5A');
    out.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Broken("the input file could be written");
}

std::vector<std::uint8_t> Bytes(HGLOBAL block) {
    std::vector<std::uint8_t> bytes = BlockBytes(block);
    if (bytes.size() < sizeof(BITMAPINFOHEADER)) Broken("a returned block holds its header");
    return bytes;
}

BITMAPINFOHEADER HeaderOf(const std::vector<std::uint8_t>& bytes) {
    BITMAPINFOHEADER header;
    std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

// ReadDIBFromHandle at `offset` of the file; *position is where it left it,
// counted from `offset`.
HGLOBAL ReadAt(const std::string& path, std::uint32_t offset, std::uint64_t* position) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) Broken("the input file can be opened");
    SetFilePointer(file, static_cast<LONG>(offset), nullptr, FILE_BEGIN);
    HGLOBAL dib = zuzuviz::ReadDIBFromHandle(file);
    LONG high = 0;
    const DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
    *position = ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low) - offset;
    CloseHandle(file);
    return dib;
}

// The layout the header of a block from the reader describes.
zuzuviz::PackedDibLayout LayoutOf(const BITMAPINFOHEADER& header) {
    zuzuviz::PackedDibLayout layout;
    if (zuzuviz::DescribeStoredDib(header, &layout) != zuzuviz::LayoutFault::None) {
        Broken("a block from the reader can be laid out");
    }
    return layout;
}

void CheckTableRoom(const zuzuviz::PackedDibLayout& layout, std::size_t fileBytes) {
    if (layout.colorTableBytes > std::max<std::uint64_t>(kReadableTableBytes, fileBytes)) {
        Broken("colour-table room beyond what can be read lies within the file");
    }
}

void CheckBits(const BITMAPINFOHEADER& header, const zuzuviz::PackedDibLayout& layout, std::size_t fileBytes) {
    if (zuzuviz::BitsSizedByGeometry(header.biCompression)) {
        zuzuviz::PackedDibLayout geometry;
        if (zuzuviz::DescribePackedDib(header, &geometry) != zuzuviz::LayoutFault::None ||
            layout.pixelBytes > geometry.pixelBytes) {
            Broken("uncompressed bits are no more than the geometry needs");
        }
    } else if (layout.pixelBytes > fileBytes) {
        Broken("compressed bits are no more than the file holds");
    }
}

// The bits a loaded block may hold: what its header said, or for a 24-bit
// BI_RGB header whose biSizeImage is short, every row of its geometry.
std::uint32_t PromisedBits(const BITMAPINFOHEADER& header, const zuzuviz::PackedDibLayout& declared) {
    zuzuviz::PackedDibLayout geometry;
    if (header.biCompression != BI_RGB || header.biBitCount != 24 ||
        zuzuviz::DescribePackedDib(header, &geometry) != zuzuviz::LayoutFault::None) {
        return declared.pixelBytes;
    }
    return std::max(declared.pixelBytes, geometry.pixelBytes);
}

void CheckRoundTrip(HGLOBAL loaded, const std::string& written) {
    if (zuzuviz::WriteDIBToFile(written.c_str(), loaded) != 1) {
        Broken("a loaded block can be written");
    }
    HGLOBAL reloaded = zuzuviz::LoadDIBFromFile(written.c_str());
    if (reloaded == nullptr) Broken("a written block loads again");
    if (BlockBytes(reloaded) != BlockBytes(loaded)) {
        Broken("a written block loads back byte for byte");
    }
    GlobalFree(reloaded);
}

void Check(const Workspace& workspace, std::size_t fileBytes) {
    const std::string plain = workspace.Path("plain.bmp");
    std::uint64_t plainPosition = 0;
    std::uint64_t embeddedPosition = 0;
    HGLOBAL fromPlain = ReadAt(plain, 0, &plainPosition);
    HGLOBAL fromEmbedded = ReadAt(workspace.Path("embedded.bin"), kEmbedOffset, &embeddedPosition);
    if ((fromPlain == nullptr) != (fromEmbedded == nullptr)) {
        Broken("an embedded image reads alike");
    }
    if (fromPlain == nullptr) {
        if (zuzuviz::LoadDIBFromFile(plain.c_str()) != nullptr) {
            Broken("a refused header stays refused");
        }
        return;
    }
    const std::vector<std::uint8_t> table = Bytes(fromPlain);
    if (BlockBytes(fromEmbedded) != table) Broken("an embedded image reads the same bytes");
    if (embeddedPosition != plainPosition) Broken("an embedded image leaves the same position");
    GlobalFree(fromPlain);
    GlobalFree(fromEmbedded);
    const BITMAPINFOHEADER described = HeaderOf(table);
    const zuzuviz::PackedDibLayout declared = LayoutOf(described);
    CheckTableRoom(declared, fileBytes);
    if (zuzuviz::BitsSizedByGeometry(described.biCompression) && declared.totalBytes > kLoadLimit) {
        return;
    }

    // Compressed bits may yet be refused, when the file holds none of them.
    HGLOBAL loaded = zuzuviz::LoadDIBFromFile(plain.c_str());
    if (loaded == nullptr) {
        if (zuzuviz::BitsSizedByGeometry(described.biCompression) || declared.pixelBytes == 0) {
            Broken("a readable header loads");
        }
        return;
    }
    const std::vector<std::uint8_t> whole = Bytes(loaded);
    const zuzuviz::PackedDibLayout finished = LayoutOf(HeaderOf(whole));
    if (whole.size() != finished.totalBytes) Broken("a loaded block is as long as its header says");
    if (finished.pixelOffset != declared.pixelOffset || finished.pixelBytes > PromisedBits(described, declared)) {
        Broken("a loaded block holds no more than its header and table promised");
    }
    CheckBits(HeaderOf(whole), finished, fileBytes);
    if (!std::equal(table.begin() + sizeof(BITMAPINFOHEADER), table.end(), whole.begin() + sizeof(BITMAPINFOHEADER))) {
        Broken("a loaded block goes on with what the handle reader read");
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
    Check(workspace, size);
    if (LiveGlobalBlocks() != blocks) Broken("no block is left allocated");
    if (LiveFileHandles() != files) Broken("no file is left open");
    return 0;
}
