// Reading picture files: the format found from the first bytes, the
// decoder's result as the file layer's message, the picture stood upright.
#include "files/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>
#include <vector>

#include "codecs/bmp_codec.h"
#include "codecs/format_modules.h"
#include "codecs/gif_codec.h"
#include "codecs/heif_codec.h"
#include "codecs/jpeg_codec.h"
#include "codecs/jxl_codec.h"
#include "codecs/png_codec.h"
#include "codecs/raw_codec.h"
#include "codecs/tiff_codec.h"
#include "codecs/webp_codec.h"
#include "files/metadata.h"
#include "files/system.h"

namespace zuzuviz::files {
namespace {

namespace fs = std::filesystem;
using codecs::DecodeResult;
using codecs::DecodeStatus;
using codecs::FileFormat;

constexpr std::size_t kSniffBytes = 64;
constexpr std::uint8_t kPngSignature[4] = {0x89, 'P', 'N', 'G'};

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// BMP data starts with "BM", or, without a file header, with a bitmap
// header's own length.
bool LooksLikeBmp(const std::vector<std::uint8_t>& head) {
    if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M') return true;
    if (head.size() < 4) return false;
    const std::uint32_t headerBytes = LittleEndian32(head.data());
    return headerBytes == 12 || headerBytes == 16 || headerBytes == 40 || headerBytes == 52 || headerBytes == 56 ||
           headerBytes == 64 || headerBytes == 108 || headerBytes == 124;
}

// The format the first bytes show.  A TIFF may still turn out to be a
// camera raw file, which only its directories tell (IsRawTiff).
std::optional<FileFormat> SniffFormat(const std::vector<std::uint8_t>& head) {
    if (head.size() >= 4 && std::memcmp(head.data(), kPngSignature, 4) == 0) return FileFormat::Png;
    if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return FileFormat::Jpeg;
    }
    // The makers' own signatures, some of them TIFF-like.
    if (codecs::LooksLikeRaw(head.data(), head.size())) return FileFormat::Raw;
    if (codecs::LooksLikeTiff(head.data(), head.size())) return FileFormat::Tiff;
    if (codecs::LooksLikeWebp(head.data(), head.size())) return FileFormat::Webp;
    if (codecs::LooksLikeGif(head.data(), head.size())) return FileFormat::Gif;
    if (const std::optional<FileFormat> heif = codecs::HeifFormatOf(head.data(), head.size())) return heif;
    if (codecs::LooksLikeJxl(head.data(), head.size())) return FileFormat::Jxl;
    if (LooksLikeBmp(head)) return FileFormat::Bmp;
    return std::nullopt;
}

// Whether a file may hold more pages than the first: frames, images of a
// collection, TIFF directories.
bool HasPages(FileFormat format) {
    return format == FileFormat::Tiff || format == FileFormat::Gif || format == FileFormat::Heif ||
           format == FileFormat::Avif || format == FileFormat::Jxl;
}

ToolError FromDecodeResult(const DecodeResult& decoded, FileFormat format) {
    DecodeResult result = decoded;
    result.detail = OneLine(decoded.detail);
    switch (result.status) {
        case DecodeStatus::NotAnImage:
            return MakeError(Message::NotAnImage);
        case DecodeStatus::Damaged:
            return MakeError(Message::Damaged, {FormatName(format), result.detail});
        case DecodeStatus::SixteenBit:
            return MakeError(Message::SixteenBit);
        case DecodeStatus::UnsupportedLayout:
            return MakeError(Message::UnsupportedLayout, {result.detail});
        case DecodeStatus::TooLarge:
            return MakeError(Message::TooLarge, {result.detail});
        case DecodeStatus::OverPixelLimit:
            return MakeError(Message::OverPixelLimit, {result.detail});
        case DecodeStatus::NoPixels:
            return MakeError(Message::NoPixels, {result.detail});
        case DecodeStatus::NoSuchPage:
            return MakeError(Message::NoSuchPage, {result.detail});
        case DecodeStatus::OutOfMemory:
        case DecodeStatus::Ok:
            break;
    }
    return MakeError(Message::OutOfMemory);
}

// Buffer: std::vector<std::uint8_t> or codecs::ByteBuffer.
template <typename Buffer>
std::optional<ToolError> ReadBytes(const std::string& path, std::size_t limit, Buffer& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return MakeError(Message::Unreadable, {std::generic_category().message(errno)});
    try {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(error ? 0 : size, limit)));
    } catch (const std::bad_alloc&) {
        return MakeError(Message::TooLarge, {"the file does not fit in memory"});
    }
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return std::nullopt;
}

DecodeResult Decode(FileFormat format, const std::uint8_t* bytes, std::size_t size,
                    const codecs::DecodeOptions& options, codecs::Picture& picture) {
    switch (format) {
        case FileFormat::Bmp:
            return codecs::DecodeBmp(bytes, size, options, picture);
        case FileFormat::Png:
            return codecs::DecodePng(bytes, size, options, picture);
        case FileFormat::Jpeg:
            return codecs::DecodeJpeg(bytes, size, options, picture);
        case FileFormat::Tiff:
            return codecs::DecodeTiff(bytes, size, options, picture);
        case FileFormat::Webp:
            return codecs::DecodeWebp(bytes, size, options, picture);
        case FileFormat::Gif:
            return codecs::DecodeGif(bytes, size, options, picture);
        case FileFormat::Heif:
        case FileFormat::Avif:
            return codecs::DecodeHeifOnDemand(bytes, size, options, picture);
        case FileFormat::Jxl:
            return codecs::DecodeJxlOnDemand(bytes, size, options, picture);
        case FileFormat::Raw:
            return codecs::DecodeRawOnDemand(bytes, size, options, picture);
    }
    return codecs::DecodeFailure(DecodeStatus::NotAnImage);
}

// A TIFF's strips go straight from the file into the picture, on the
// threads the options allow.
class TiffFileInPlace final : public codecs::TiffFileReader {
  public:
    explicit TiffFileInPlace(const RangeReadFile& file) : file_(file) {}
    std::uint64_t Size() const override { return file_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override {
        return file_.ReadAt(offset, buffer, size);
    }

  private:
    const RangeReadFile& file_;
};

// Whether a TIFF is a camera raw file, from its header and first
// directory read where they lie: LooksLikeRaw's walk, on a copy of that
// directory placed right after the header.  None when the directory has
// sub-directories, which only the whole file tells.
std::optional<bool> TiffIsRaw(const RangeReadFile& file) {
    constexpr std::uint16_t kTagSubIfds = 330;
    constexpr std::uint32_t kLargestEntryCount = 1024;  // LooksLikeRaw's own bound
    std::uint8_t head[16] = {};
    if (file.ReadAt(0, head, sizeof head) != sizeof head) return std::nullopt;
    if (codecs::LooksLikeRaw(head, sizeof head)) return true;
    const bool little = head[0] == 'I';
    const auto shortAt = [little](const std::uint8_t* at) {
        return static_cast<std::uint16_t>(little ? at[0] | at[1] << 8 : at[0] << 8 | at[1]);
    };
    if (shortAt(head + 2) != 42) return false;  // BigTIFF holds no camera's files
    const std::uint32_t offset =
        little ? LittleEndian32(head + 4)
               : std::uint32_t{head[4]} << 24 | std::uint32_t{head[5]} << 16 | std::uint32_t{head[6]} << 8 | head[7];
    std::uint8_t count[2] = {};
    if (offset < 8 || file.ReadAt(offset, count, sizeof count) != sizeof count) return false;
    const std::uint32_t entries = shortAt(count);
    if (entries > kLargestEntryCount) return false;
    std::vector<std::uint8_t> moved(10 + std::size_t{entries} * 12);
    std::memcpy(moved.data(), head, 4);
    moved[little ? 4 : 7] = 8;  // the directory right after the header
    std::memcpy(moved.data() + 8, count, sizeof count);
    moved.resize(10 + file.ReadAt(std::uint64_t{offset} + 2, moved.data() + 10, moved.size() - 10));
    for (std::size_t entry = 10; entry + 12 <= moved.size(); entry += 12) {
        if (shortAt(moved.data() + entry) == kTagSubIfds) return std::nullopt;
    }
    return codecs::LooksLikeRaw(moved.data(), moved.size());
}

// A TIFF read where it lies, without a copy of the whole file; none when
// the file is to be read whole after all (a camera raw file, or one that
// may be).
std::optional<std::optional<ToolError>> ReadTiffInPlace(const std::string& path, const codecs::DecodeOptions& options,
                                                        codecs::Picture& picture) {
    RangeReadFile file;
    if (const std::error_code error = file.Open(path)) return MakeError(Message::Unreadable, {error.message()});
    const std::optional<bool> raw = TiffIsRaw(file);
    if (!raw || *raw) return std::nullopt;
    const DecodeResult result = codecs::DecodeTiff(TiffFileInPlace(file), options, picture);
    if (!result.ok()) return FromDecodeResult(result, FileFormat::Tiff);
    return StandUpright(options, picture);
}

}  // namespace

std::optional<ToolError> ReadPicture(const std::string& path, const codecs::DecodeOptions& options,
                                     codecs::Picture& picture) {
    codecs::ByteBuffer bytes;
    return ReadPicture(path, options, picture, bytes);
}

std::optional<ToolError> ReadPicture(const std::string& path, const codecs::DecodeOptions& options,
                                     codecs::Picture& picture, codecs::ByteBuffer& bytes) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return MakeError(Message::MissingFile);
    if (!fs::is_regular_file(status)) return MakeError(Message::NotAFile);

    std::vector<std::uint8_t> head;
    // A file that is no picture is refused before it is read whole.
    if (std::optional<ToolError> failed = ReadBytes(path, kSniffBytes, head)) return failed;
    const std::optional<FileFormat> format = SniffFormat(head);
    if (!format) return MakeError(Message::NotAnImage);
    if (*format == FileFormat::Tiff) {
        if (std::optional<std::optional<ToolError>> read = ReadTiffInPlace(path, options, picture)) return *read;
    }

    if (std::optional<ToolError> failed = ReadBytes(path, SIZE_MAX, bytes)) return failed;
    return DecodePicture(bytes.data(), bytes.size(), options, picture);
}

std::optional<ToolError> DecodePicture(const std::uint8_t* bytes, std::size_t size,
                                       const codecs::DecodeOptions& options, codecs::Picture& picture) {
    const std::vector<std::uint8_t> head(bytes, bytes + std::min(size, kSniffBytes));
    std::optional<FileFormat> format = SniffFormat(head);
    if (!format) return MakeError(Message::NotAnImage);
    // A DNG or another TIFF-based raw is read as the camera took it, not as
    // the preview its first directory may hold.
    if (*format == FileFormat::Tiff && codecs::LooksLikeRaw(bytes, size)) format = FileFormat::Raw;
    if (options.page > 1 && !HasPages(*format)) {
        return MakeError(Message::NoSuchPage, {"asked for page " + std::to_string(options.page) + ", a " +
                                               FormatName(*format) + " file has 1 page"});
    }
    const DecodeResult result = Decode(*format, bytes, size, options, picture);
    if (!result.ok()) return FromDecodeResult(result, *format);
    return StandUpright(options, picture);
}

std::vector<std::string> DamageWarnings(const std::string& file, const codecs::PictureInfo& info) {
    std::vector<std::string> lines;
    for (const std::string& damage : info.damage) {
        lines.push_back(
            ErrorLine(file, MakeError(Message::DamageAccepted, {FormatName(info.sourceFormat), OneLine(damage)})));
    }
    return lines;
}

}  // namespace zuzuviz::files
