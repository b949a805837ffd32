// Feeds arbitrary bytes to the tool's BMP decoder, from the file's own
// bytes (colour tables, RLE8 and RLE4, bit fields, OS/2 headers, JPEG and
// PNG inside) as the tool reads a BMP file, and from the block the
// library's reader loads from the same file.
//
// Beyond what decoder_checks.h asks of every decoder (the picture written
// back as BMP through the library's writer, and as PNG), every input must
// keep these promises:
// - a block the library's reader loads decodes within the pixel limit, or
//   is refused without pixels;
// - where both decode without complaint, the block and the file the
//   library writes of it give the same picture;
// - no global block is left allocated and no file left open.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "codecs/bmp_codec.h"
#include "codecs/bmp_layouts.h"
#include "dib/bmp_compression.h"
#include "dib/bmp_file.h"
#include "dib/dib_layout.h"
#include "fuzz/decoder_formats.h"
#include "fuzz/fuzz_support.h"
#include "image/dib_image.h"
#include "platform/test_controls.h"

namespace {

using zuzuviz::codecs::DecodeOptions;
using zuzuviz::codecs::Picture;
using zuzuviz::fuzzing::ReadWholeFile;
using zuzuviz::fuzzing::Workspace;

// The library's reader zero-fills uncompressed rows a file cuts short:
// blocks declared larger than this (a few bytes can declare 2 GiB) are left
// to bmp_reader_fuzz, which needs no pixels of them.  Every picture within
// the pixel limit fits, at 32 bits a pixel, with the largest colour table.
constexpr std::uint32_t kBlockLimit = std::uint32_t{2} << 20;

[[noreturn]] void Broken(const char* promise) { zuzuviz::fuzzing::Broken("bmp_layouts_fuzz", promise); }

const Workspace& Files() {
    static const Workspace workspace;
    return workspace;
}

// Whether the block the library's reader would load is small enough to
// load: its header read through an open handle, as the reader reads it.
bool SmallEnoughToLoad(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) Broken("the input file can be opened");
    HGLOBAL headerOnly = zuzuviz::ReadDIBFromHandle(file);
    CloseHandle(file);
    if (headerOnly == nullptr) return false;
    const std::vector<std::uint8_t> bytes = zuzuviz::fuzzing::BlockBytes(headerOnly);
    GlobalFree(headerOnly);
    BITMAPINFOHEADER header;
    if (bytes.size() < sizeof header) Broken("a block from the reader holds its header");
    std::memcpy(&header, bytes.data(), sizeof header);
    zuzuviz::PackedDibLayout layout;
    return zuzuviz::DescribeStoredDib(header, &layout) == zuzuviz::LayoutFault::None &&
           (!zuzuviz::BitsSizedByGeometry(header.biCompression) || layout.totalBytes <= kBlockLimit);
}

void CheckLibraryBlock(const std::string& path, const DecodeOptions& options) {
    if (!SmallEnoughToLoad(path)) return;
    zuzuviz::DIBImage loaded;
    if (!loaded.LoadFromFile(path.c_str())) return;
    Picture fromBlock;
    if (!zuzuviz::codecs::PictureFromBmp(loaded, options, fromBlock).ok()) {
        if (!fromBlock.Empty()) Broken("a refused block leaves the picture without pixels");
        return;
    }
    if (std::uint64_t{fromBlock.Width()} * fromBlock.Height() > options.pixelLimit) {
        Broken("a block decodes within the pixel limit");
    }
    // The file the library writes of the block says what the block does,
    // where the input file may not have (a colour table that runs into the
    // bits bfOffBits points to is the reader's own reading).
    const std::string written = Files().Path("block.bmp");
    std::vector<std::uint8_t> file;
    if (!loaded.SaveToFile(written.c_str()) || !ReadWholeFile(written, file)) {
        Broken("a loaded block can be written");
    }
    Picture fromFile;
    if (!zuzuviz::codecs::DecodeBmp(file.data(), file.size(), options, fromFile).ok()) return;
    if (fromBlock.Width() != fromFile.Width() || fromBlock.Height() != fromFile.Height() ||
        fromBlock.Channels() != fromFile.Channels() || fromBlock.BitsPerSample() != fromFile.BitsPerSample() ||
        std::memcmp(fromBlock.Data(), fromFile.Data(), fromFile.ByteCount()) != 0) {
        Broken("a block and the file the library writes of it give the same picture");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t blocks = zuzuviz::test_controls::LiveGlobalBlocks();
    const std::size_t files = zuzuviz::test_controls::LiveFileHandles();
    const DecodeOptions options = zuzuviz::fuzzing::TargetDecodeOptions();
    zuzuviz::fuzzing::CheckDecoding(zuzuviz::fuzzing::kBmpFormat, data, size, options);

    const std::string path = Files().Path("input.bmp");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) Broken("the input file can be written");
    }
    CheckLibraryBlock(path, options);

    if (zuzuviz::test_controls::LiveGlobalBlocks() != blocks) Broken("no block is left allocated");
    if (zuzuviz::test_controls::LiveFileHandles() != files) Broken("no file is left open");
    return 0;
}
