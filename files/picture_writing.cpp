// Writing picture files: the encoder of the format asked for, the file
// written whole, and the same through WriteSafely.
#include "files/files.h"

#include <cstdio>
#include <string>
#include <vector>

#include "codecs/bmp_layouts.h"
#include "codecs/jpeg_codec.h"
#include "codecs/png_codec.h"
#include "codecs/tiff_codec.h"
#include "codecs/webp_codec.h"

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
    if (!detail.empty()) reason += ": " + detail;
    return MakeError(Message::EncodeFailed, {shownName, reason});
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
    std::vector<std::uint8_t> bytes;
    std::string detail;
    codecs::EncodeStatus status;
    if (format == FileFormat::Png) {
        codecs::PngSettings png;
        png.compressionLevel = settings.pngLevel;
        status = codecs::EncodePng(picture, png, bytes, detail);
    } else if (format == FileFormat::Tiff) {
        codecs::TiffSettings tiff;
        tiff.compression = settings.tiffCompression;
        status = codecs::EncodeTiff(picture, tiff, bytes, detail);
    } else if (format == FileFormat::Webp) {
        codecs::WebpSettings webp;
        webp.quality = settings.jpegQuality;
        webp.kind = settings.webpLossless       ? codecs::WebpKind::Lossless
                    : settings.jpegQuality != 0 ? codecs::WebpKind::Lossy
                                                : codecs::WebpKind::Default;
        status = codecs::EncodeWebp(picture, webp, bytes, detail, notes);
    } else {
        codecs::JpegSettings jpeg;
        jpeg.quality = settings.jpegQuality;
        jpeg.subsampling = settings.jpegSubsampling;
        status = codecs::EncodeJpeg(picture, jpeg, stream, detail);
    }
    if (status != codecs::EncodeStatus::Ok) return EncodeFailure(shownName, status, detail);
    const bool jpegStream = format == FileFormat::Jpeg;
    if (!WriteBytes(path, jpegStream ? stream.data() : bytes.data(), jpegStream ? stream.size() : bytes.size())) {
        return MakeError(Message::WriteFailed, {shownName, "the file cannot be created or written"});
    }
    return std::nullopt;
}

std::optional<ToolError> WritePictureSafely(const codecs::Picture& picture, const std::string& path, bool mayReplace,
                                            const EncoderSettings& encoder, std::vector<std::string>* notes,
                                            codecs::ByteBuffer* encoded) {
    const std::optional<FileFormat> format = FormatOfName(path);
    if (!format) return MakeError(Message::UnknownFormat, {path});
    return WriteSafely(path, mayReplace, [&](const std::string& temporary) {
        if (encoded == nullptr) return WritePicture(picture, *format, temporary, path, encoder, notes);
        return WritePicture(picture, *format, temporary, path, encoder, *encoded, notes);
    });
}

}  // namespace zuzuviz::files
