#include "files/files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace zuzuviz::files {

namespace fs = std::filesystem;
using codecs::FileFormat;

std::optional<FileFormat> FormatOfName(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".bmp" || extension == ".dib") return FileFormat::Bmp;
    if (extension == ".png") return FileFormat::Png;
    if (extension == ".jpg" || extension == ".jpeg" || extension == ".jpe") return FileFormat::Jpeg;
    if (extension == ".tif" || extension == ".tiff") return FileFormat::Tiff;
    if (extension == ".webp") return FileFormat::Webp;
    return std::nullopt;
}

const char* FormatName(FileFormat format) {
    switch (format) {
        case FileFormat::Bmp:
            return "BMP";
        case FileFormat::Png:
            return "PNG";
        case FileFormat::Jpeg:
            return "JPEG";
        case FileFormat::Tiff:
            return "TIFF";
        case FileFormat::Webp:
            return "WebP";
    }
    return "image";
}

const char* FormatExtension(FileFormat format) {
    switch (format) {
        case FileFormat::Bmp:
            return ".bmp";
        case FileFormat::Png:
            return ".png";
        case FileFormat::Jpeg:
            return ".jpg";
        case FileFormat::Tiff:
            return ".tif";
        case FileFormat::Webp:
            return ".webp";
    }
    return "";
}

}  // namespace zuzuviz::files
