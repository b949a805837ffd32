// Runs DIBImage operations and the exports on a global block of fuzzed
// bytes and a fuzzed length, so that headers promise anything and blocks
// hold anything from nothing to more than their headers say.
//
// The input:
//   bytes 0-1  a signed 16-bit slack: the block is as long as its bytes
//              (from byte 2 + 16 x count on) plus the slack, zero beyond
//              them, and at least 0 bytes long
//   byte  2    the number of operations, 1 to 4 (its low two bits, plus 1)
//   then       one 16-byte record per operation: a code byte and 15 bytes
//              of arguments (missing bytes read as 0)
//   the rest   the block's bytes: header, colour table, bits
//
// Beyond surviving the sanitizers, every run keeps these promises:
// - a pixel view that BeginAccess admits has every row of GetWidth 24-bit
//   pixels inside the block (every byte is read);
// - Invert and FlipVertical that refuse change no byte;
// - an export answers one of its five codes and, unless the handle was
//   bad, leaves exactly one more lock on the block;
// - no global block, device context, GDI object or file is left behind.
#include <zuzuviz/zuzuviz.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dib/bmp_file.h"
#include "fuzz/fuzz_support.h"
#include "image/dib_image.h"
#include "platform/test_controls.h"

namespace {

using zuzuviz::DIBImage;
using zuzuviz::fuzzing::BlockBytes;
using zuzuviz::fuzzing::Workspace;

constexpr std::size_t kControlBytes = 3;
constexpr std::size_t kRecordBytes = 16;
constexpr int kCanvasSide = 48;

[[noreturn]] void Broken(const char* promise) { zuzuviz::fuzzing::Broken("dib_image_fuzz", promise); }

// Little-endian fields of an operation's record; bytes past its end are 0.
class Arguments {
  public:
    Arguments(const std::uint8_t* bytes, std::size_t size) {
        std::memcpy(bytes_, bytes, std::min(size, sizeof bytes_));
    }
    std::uint8_t Byte(int at) const { return bytes_[at]; }
    std::int16_t Short(int at) const { return static_cast<std::int16_t>(bytes_[at] | bytes_[at + 1] << 8); }
    std::int32_t Int(int at) const {
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
            static_cast<std::uint32_t>(bytes_[at + 2]) << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24);
    }
    // A small size, -8 .. 119: what the resampling operations are asked
    // for, which sizes a device bitmap and is the caller's to keep sane.
    std::int32_t Small(int at) const { return static_cast<std::int32_t>(bytes_[at] % 128) - 8; }

  private:
    std::uint8_t bytes_[kRecordBytes - 1] = {};
};

// A memory context over a device bitmap, made once for every run.
class Canvas {
  public:
    Canvas() {
        dc_ = CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(screen, kCanvasSide, kCanvasSide);
        ReleaseDC(nullptr, screen);
        if (dc_ == nullptr || bitmap_ == nullptr) Broken("a canvas can be made");
        SelectObject(dc_, bitmap_);
    }
    HDC dc() const { return dc_; }

  private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
};

// Reads every byte of every row the pixel view admits.
void WalkPixelView(DIBImage& image) {
    if (image.BeginAccess() == 0) return;
    const std::int32_t width = image.GetWidth();
    const std::int32_t height = image.GetHeight();
    if (image.IsValid() && width > 0 && height > 0) {
        const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
        unsigned sum = 0;
        for (std::int32_t row = 0; row < height; ++row) {
            const std::uint8_t* p = image.GetRow(row);
            if (p == nullptr) Broken("an admitted picture has every row");
            for (std::size_t i = 0; i < rowBytes; ++i) sum += p[i];
        }
        volatile unsigned kept = sum;
        (void)kept;
    }
    image.EndAccess();
}

// Runs an in-place operation and checks that a refusal changed nothing.
template <typename Operation>
void RunInPlace(DIBImage& image, Operation operation, const char* promise) {
    HGLOBAL handle = image.GetHandle();
    const std::vector<std::uint8_t> before = handle == nullptr ? std::vector<std::uint8_t>() : BlockBytes(handle);
    if (operation() == 0 && handle != nullptr && BlockBytes(handle) != before) Broken(promise);
}

void RunExport(DIBImage& image, const Arguments& args) {
    HGLOBAL handle = image.GetHandle();
    const UINT locks = handle == nullptr ? 0 : GlobalFlags(handle) & GMEM_LOCKCOUNT;
    const auto level = static_cast<WORD>(args.Short(1));
    EnhanceResult result = ZR_Ok;
    switch (args.Byte(0) % 3) {
        case 0:
            result = ZREnhanceDIB(handle, level);
            break;
        case 1:
            result = ZUZuvizEnhanceDIB(handle, level);
            break;
        default:
            result = ZRAdjustMidtonesForDIB(handle, args.Byte(3), args.Byte(4), args.Byte(5));
            break;
    }
    if (result < ZR_Ok || result > ZR_CurveFailed) Broken("an export answers one of its codes");
    if (handle == nullptr) {
        if (result != ZR_BadImage) Broken("a null handle is a bad image");
        return;
    }
    if ((GlobalFlags(handle) & GMEM_LOCKCOUNT) != locks + 1) {
        Broken("an export leaves one more lock");
    }
    GlobalUnlock(handle);
}

void Run(DIBImage*& image, DIBImage*& spare, std::uint8_t code, const Arguments& args, const Canvas& canvas,
         const Workspace& workspace) {
    switch (code % 10) {
        case 0:
            WalkPixelView(*image);
            break;
        case 1:
            RunInPlace(
                *image, [&] { return image->Invert(); }, "a refused Invert changes nothing");
            break;
        case 2:
            RunInPlace(
                *image, [&] { return image->FlipVertical(); }, "a refused FlipVertical changes nothing");
            break;
        case 3:
            image->Rotate(args.Byte(0) & 1 ? 90 * (args.Byte(1) & 3) : args.Int(1));
            break;
        case 4:
            image->Resample(args.Small(0), args.Small(1), args.Byte(2) & 1);
            break;
        case 5: {
            // The copy becomes the picture the next operations work on.
            const bool whole = (args.Byte(2) & 2) != 0;
            spare->CopyFrom(image, whole ? 0 : args.Small(0), whole ? 0 : args.Small(1), args.Byte(2) & 1);
            std::swap(image, spare);
            break;
        }
        case 6:
            image->Draw(canvas.dc(), args.Short(0), args.Short(2), args.Short(4), args.Short(6),
                        static_cast<std::int8_t>(args.Byte(8)), 0x00336699, args.Byte(9) & 1, args.Byte(9) & 2,
                        args.Byte(10) - 128, args.Byte(11) - 128, args.Short(12) >> 4,
                        static_cast<std::int8_t>(args.Byte(14)), args.Byte(9) & 4);
            break;
        case 7: {
            // What the writer wrote is read back in place of the picture.
            const std::string path = workspace.Path("saved.bmp");
            if (image->SaveToFile(path.c_str()) == 1) image->LoadFromFile(path.c_str());
            break;
        }
        case 8:
            RunExport(*image, args);
            break;
        default: {
            // The accessors on their own: nothing they answer is walked.
            unsigned sum = static_cast<unsigned>(image->GetWidth()) + image->GetRowStride() +
                           static_cast<unsigned>(image->GetHeight()) + static_cast<unsigned>(image->GetBitCount());
            sum += image->GetBits() != nullptr;
            sum += image->GetRow(args.Int(0)) != nullptr;
            volatile unsigned kept = sum;
            (void)kept;
            break;
        }
    }
}

// The block of the input's bytes, `slack` bytes longer (or shorter).
HGLOBAL NewBlock(const std::uint8_t* bytes, std::size_t size, std::int16_t slack) {
    const std::int64_t length = static_cast<std::int64_t>(size) + slack;
    const auto blockBytes = static_cast<std::size_t>(std::max<std::int64_t>(0, length));
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, blockBytes);
    if (block == nullptr) Broken("a small block can be had");
    if (blockBytes != 0) {
        auto* start = static_cast<std::uint8_t*>(GlobalLock(block));
        std::memcpy(start, bytes, std::min(size, blockBytes));
        GlobalUnlock(block);
    }
    return block;
}

struct LiveResources {
    std::size_t blocks = zuzuviz::test_controls::LiveGlobalBlocks();
    std::size_t contexts = zuzuviz::test_controls::LiveDeviceContexts();
    std::size_t objects = zuzuviz::test_controls::LiveGdiObjects();
    std::size_t files = zuzuviz::test_controls::LiveFileHandles();
    bool operator==(const LiveResources& other) const {
        return blocks == other.blocks && contexts == other.contexts && objects == other.objects && files == other.files;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Workspace workspace;
    static const Canvas canvas;
    std::uint8_t control[kControlBytes] = {};
    std::memcpy(control, data, std::min(size, kControlBytes));
    const auto slack = static_cast<std::int16_t>(control[0] | control[1] << 8);
    const std::size_t count = 1 + (control[2] & 3);
    const std::size_t blockAt = std::min(size, kControlBytes + count * kRecordBytes);

    const LiveResources before;
    {
        DIBImage first;
        DIBImage second;
        DIBImage* image = &first;
        DIBImage* spare = &second;
        HGLOBAL block = NewBlock(data + blockAt, size - blockAt, slack);
        if (!image->AttachHandle(block)) {
            GlobalFree(block);  // a zero-length block cannot be locked
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = kControlBytes + i * kRecordBytes;
            const std::uint8_t code = at < size ? data[at] : 0;
            const std::size_t argsAt = std::min(size, at + 1);
            const Arguments args(data + argsAt, std::min(size, blockAt) - std::min(argsAt, blockAt));
            Run(image, spare, code, args, canvas, workspace);
        }
    }
    if (!(LiveResources() == before)) Broken("nothing is left behind");
    return 0;
}
