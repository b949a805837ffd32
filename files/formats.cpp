#include "files/files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace zuzuviz::files {
namespace {

namespace fs = std::filesystem;
using codecs::FileFormat;

struct Extension {
    const char* name;
    FileFormat format;
};

// The first extension of a format is the one its outputs get.  Camera raw
// files go by their makers' extensions, for reading only.
constexpr Extension kExtensions[] = {
    {".bmp", FileFormat::Bmp},   {".dib", FileFormat::Bmp},   {".png", FileFormat::Png},   {".jpg", FileFormat::Jpeg},
    {".jpeg", FileFormat::Jpeg}, {".jpe", FileFormat::Jpeg},  {".tif", FileFormat::Tiff},  {".tiff", FileFormat::Tiff},
    {".webp", FileFormat::Webp}, {".gif", FileFormat::Gif},   {".heic", FileFormat::Heif}, {".heif", FileFormat::Heif},
    {".hif", FileFormat::Heif},  {".avif", FileFormat::Avif}, {".jxl", FileFormat::Jxl},   {".dng", FileFormat::Raw},
    {".cr2", FileFormat::Raw},   {".cr3", FileFormat::Raw},   {".crw", FileFormat::Raw},   {".nef", FileFormat::Raw},
    {".nrw", FileFormat::Raw},   {".arw", FileFormat::Raw},   {".srf", FileFormat::Raw},   {".sr2", FileFormat::Raw},
    {".orf", FileFormat::Raw},   {".rw2", FileFormat::Raw},   {".raf", FileFormat::Raw},   {".pef", FileFormat::Raw},
    {".srw", FileFormat::Raw},   {".x3f", FileFormat::Raw},   {".mrw", FileFormat::Raw},   {".3fr", FileFormat::Raw},
    {".erf", FileFormat::Raw},   {".kdc", FileFormat::Raw},   {".dcr", FileFormat::Raw},   {".mos", FileFormat::Raw},
    {".iiq", FileFormat::Raw},   {".rwl", FileFormat::Raw},
};

}  // namespace

std::optional<FileFormat> FormatOfName(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Extension& known : kExtensions) {
        if (extension == known.name) return known.format;
    }
    return std::nullopt;
}

bool Writable(FileFormat format) { return format != FileFormat::Raw; }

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
        case FileFormat::Gif:
            return "GIF";
        case FileFormat::Heif:
            return "HEIF";
        case FileFormat::Avif:
            return "AVIF";
        case FileFormat::Jxl:
            return "JPEG XL";
        case FileFormat::Raw:
            return "camera raw";
    }
    return "image";
}

const char* FormatExtension(FileFormat format) {
    for (const Extension& known : kExtensions) {
        if (known.format == format) return known.name;
    }
    return "";
}

}  // namespace zuzuviz::files
