// Writing picture files: the encoder of the format asked for, the file
// written whole, the same through WriteSafely, and the file in memory.
#include "files/files.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "codecs/bmp_layouts.h"
#include "codecs/format_modules.h"
#include "codecs/gif_codec.h"
#include "codecs/heif_codec.h"
#include "codecs/jpeg_codec.h"
#include "codecs/jxl_codec.h"
#include "codecs/png_codec.h"
#include "codecs/tiff_codec.h"
#include "codecs/webp_codec.h"
#include "files/system.h"

namespace zuzuviz::files {
namespace {

using codecs::FileFormat;

// Every byte to a new file at `path`.
bool WriteBytes(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

std::optional<ToolError> EncodeFailure(const std::string& shownName, codecs::EncodeStatus status,
                                       const std::string& detail) {
    if (status == codecs::EncodeStatus::OutOfMemory) return MakeError(Message::OutOfMemory);
    std::string reason = codecs::EncodeStatusText(status);
    if (!detail.empty()) reason += ": " + OneLine(detail);
    return MakeError(Message::EncodeFailed, {shownName, reason});
}

// A TIFF file written strip by strip as it is encoded, so that the
// encoded file is never held whole.
class TiffFileOnDisk final : public codecs::TiffFileWriter {
  public:
    explicit TiffFileOnDisk(RangeWriteFile& file) : file_(file) {}
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override {
        return file_.WriteAt(offset, data, size);
    }

  private:
    RangeWriteFile& file_;
};

// A failure may leave part of the file at `path`, which WriteSafely's
// temporary file keeps from ever being seen.
std::optional<ToolError> WriteTiff(const codecs::Picture& picture, const std::string& path,
                                   const std::string& shownName, const EncoderSettings& settings) {
    RangeWriteFile file;
    if (file.Open(path)) return MakeError(Message::WriteFailed, {shownName, "the file cannot be created or written"});
    codecs::TiffSettings tiff;
    tiff.compression = settings.tiffCompression;
    tiff.threads = settings.threads;
    TiffFileOnDisk onDisk(file);
    std::string detail;
    const codecs::EncodeStatus status = codecs::EncodeTiff(picture, tiff, onDisk, detail);
    // Closed first, so that a failed write's cause is the last system error.
    const bool written = file.Close();
    if (!written) return MakeError(Message::WriteFailed, {shownName, "the file cannot be created or written"});
    if (status != codecs::EncodeStatus::Ok) return EncodeFailure(shownName, status, detail);
    return std::nullopt;
}

// Encodes every format but BMP, which the library's writer writes, and raw,
// which is never written: JPEG into `stream`, the others into `bytes`.
codecs::EncodeStatus Encode(const codecs::Picture& picture, FileFormat format, const EncoderSettings& settings,
                            std::vector<std::uint8_t>& bytes, codecs::ByteBuffer& stream, std::string& detail,
                            std::vector<std::string>* notes) {
    switch (format) {
        case FileFormat::Png: {
            codecs::PngSettings png;
            png.compressionLevel = settings.pngLevel;
            return codecs::EncodePng(picture, png, bytes, detail);
        }
        case FileFormat::Tiff: {
            codecs::TiffSettings tiff;
            tiff.compression = settings.tiffCompression;
            tiff.threads = settings.threads;
            return codecs::EncodeTiff(picture, tiff, bytes, detail);
        }
        case FileFormat::Webp: {
            codecs::WebpSettings webp;
            webp.quality = settings.jpegQuality;
            webp.kind = settings.lossless           ? codecs::WebpKind::Lossless
                        : settings.jpegQuality != 0 ? codecs::WebpKind::Lossy
                                                    : codecs::WebpKind::Default;
            return codecs::EncodeWebp(picture, webp, bytes, detail, notes);
        }
        case FileFormat::Gif:
            return codecs::EncodeGif(picture, bytes, detail);
        case FileFormat::Heif:
        case FileFormat::Avif: {
            codecs::HeifSettings heif;
            heif.container = format;
            heif.quality = settings.jpegQuality;
            heif.lossless = settings.lossless;
            heif.bitDepth = settings.heifBitDepth;
            return codecs::EncodeHeifOnDemand(picture, heif, bytes, detail);
        }
        case FileFormat::Jxl: {
            codecs::JxlSettings jxl;
            jxl.quality = settings.jpegQuality;
            jxl.kind = settings.lossless           ? codecs::JxlKind::Lossless
                       : settings.jpegQuality != 0 ? codecs::JxlKind::Lossy
                                                   : codecs::JxlKind::Default;
            return codecs::EncodeJxlOnDemand(picture, jxl, bytes, detail);
        }
        case FileFormat::Jpeg: {
            codecs::JpegSettings jpeg;
            jpeg.quality = settings.jpegQuality;
            jpeg.subsampling = settings.jpegSubsampling;
            return codecs::EncodeJpeg(picture, jpeg, stream, detail);
        }
        case FileFormat::Bmp:
        case FileFormat::Raw:
            break;
    }
    return codecs::EncodeStatus::BadOption;
}

// The bytes of a file the BMP writer writes at `path`.
std::optional<ToolError> BmpBytes(const codecs::Picture& picture, const std::string& path, const std::string& shownName,
                                  std::vector<std::uint8_t>& bytes) {
    if (std::optional<ToolError> failed = WritePicture(picture, FileFormat::Bmp, path, shownName, EncoderSettings())) {
        return failed;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return MakeError(Message::EncodeFailed, {shownName, "the BMP writer's scratch file cannot be read"});
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return std::nullopt;
}

// A BMP file in memory: the BMP writer writes files only, so it writes a
// scratch file, an unnamed one that nothing can leave behind, or where
// the file system has none, one in a folder of its own made for it.
std::optional<ToolError> EncodeBmp(const codecs::Picture& picture, const std::string& shownName,
                                   std::vector<std::uint8_t>& bytes) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error)
        return MakeError(Message::EncodeFailed, {shownName, "no folder for temporary files: " + error.message()});
    UnnamedFile scratch;
    if (!scratch.Open(temporary.string())) return BmpBytes(picture, scratch.Path(), shownName, bytes);

    static std::atomic<std::uint64_t> counter{0};
    const std::uint64_t seed = std::random_device{}();
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path folder = temporary / ("zuzuviz-bmp-" + std::to_string(seed) + "-" + std::to_string(++counter));
        if (!fs::create_directory(folder, error)) continue;  // taken: another name
        std::optional<ToolError> failed = BmpBytes(picture, (folder / "picture.bmp").string(), shownName, bytes);
        fs::remove_all(folder, error);
        return failed;
    }
    return MakeError(Message::EncodeFailed, {shownName, "no scratch file for the BMP writer in " + temporary.string()});
}

}  // namespace

std::optional<ToolError> WritePicture(const codecs::Picture& picture, FileFormat format, const std::string& path,
                                      const std::string& shownName, const EncoderSettings& settings,
                                      std::vector<std::string>* notes) {
    codecs::ByteBuffer stream;
    return WritePicture(picture, format, path, shownName, settings, stream, notes);
}

std::optional<ToolError> WritePicture(const codecs::Picture& picture, FileFormat format, const std::string& path,
                                      const std::string& shownName, const EncoderSettings& settings,
                                      codecs::ByteBuffer& stream, std::vector<std::string>* notes) {
    if (format == FileFormat::Bmp) {
        DIBImage bmp;
        if (!codecs::BmpFromPicture(picture, bmp)) {
            return MakeError(Message::EncodeFailed, {shownName, "no BMP block for this picture"});
        }
        if (!bmp.SaveToFile(path.c_str())) {
            return MakeError(Message::WriteFailed, {shownName, "the BMP writer failed"});
        }
        return std::nullopt;
    }
    if (!Writable(format)) return MakeError(Message::ReadOnlyFormat, {shownName});
    if (format == FileFormat::Tiff) return WriteTiff(picture, path, shownName, settings);
    std::vector<std::uint8_t> bytes;
    std::string detail;
    const codecs::EncodeStatus status = Encode(picture, format, settings, bytes, stream, detail, notes);
    if (status != codecs::EncodeStatus::Ok) return EncodeFailure(shownName, status, detail);
    const bool jpegStream = format == FileFormat::Jpeg;
    if (!WriteBytes(path, jpegStream ? stream.data() : bytes.data(), jpegStream ? stream.size() : bytes.size())) {
        return MakeError(Message::WriteFailed, {shownName, "the file cannot be created or written"});
    }
    return std::nullopt;
}

std::optional<ToolError> EncodePicture(const codecs::Picture& picture, FileFormat format, const std::string& shownName,
                                       const EncoderSettings& settings, std::vector<std::uint8_t>& bytes,
                                       std::vector<std::string>* notes) {
    if (format == FileFormat::Bmp) return EncodeBmp(picture, shownName, bytes);
    if (!Writable(format)) return MakeError(Message::ReadOnlyFormat, {shownName});
    codecs::ByteBuffer stream;
    std::string detail;
    const codecs::EncodeStatus status = Encode(picture, format, settings, bytes, stream, detail, notes);
    if (status != codecs::EncodeStatus::Ok) return EncodeFailure(shownName, status, detail);
    if (format == FileFormat::Jpeg) bytes.assign(stream.data(), stream.data() + stream.size());
    return std::nullopt;
}

std::optional<ToolError> WritePictureSafely(const codecs::Picture& picture, const std::string& path, bool mayReplace,
                                            const EncoderSettings& encoder, std::vector<std::string>* notes,
                                            codecs::ByteBuffer* encoded) {
    const std::optional<FileFormat> format = FormatOfName(path);
    if (!format) return MakeError(Message::UnknownFormat, {path});
    if (!Writable(*format)) return MakeError(Message::ReadOnlyFormat, {path});
    return WriteSafely(path, mayReplace, [&](const std::string& temporary) {
        if (encoded == nullptr) return WritePicture(picture, *format, temporary, path, encoder, notes);
        return WritePicture(picture, *format, temporary, path, encoder, *encoded, notes);
    });
}

}  // namespace zuzuviz::files
