// Image files in and out of Pictures: the format read is found from the
// file's first bytes, the format written from the output name's extension.
#ifndef ZUZUVIZ_CLI_PICTURE_FILES_H
#define ZUZUVIZ_CLI_PICTURE_FILES_H

#include <optional>
#include <string>
#include <vector>

#include "cli/tool_messages.h"
#include "codecs/byte_buffer.h"
#include "codecs/codec_status.h"
#include "codecs/jpeg_codec.h"
#include "codecs/picture.h"
#include "codecs/tiff_codec.h"
#include "codecs/webp_codec.h"

namespace zuzuviz::cli {

// The format named by a file's extension (.bmp .dib, .png, .jpg .jpeg .jpe,
// .tif .tiff, .webp, in any case); none for another extension.
std::optional<codecs::FileFormat> FormatOfName(const std::string& path);
const char* FormatName(codecs::FileFormat format);
const char* FormatExtension(codecs::FileFormat format);

struct EncoderSettings {
    int jpegQuality = 0;  // 0: the encoder's default
    codecs::JpegSubsampling jpegSubsampling = codecs::JpegSubsampling::Default;
    int pngLevel = -1;  // -1: libspng's default
    // jpegQuality is WebP's quality too.
    codecs::TiffCompression tiffCompression = codecs::TiffCompression::Default;
    bool webpLossless = false;
};

// Replaces what `picture` held by the file's picture (in its buffer, when
// that is large enough), turned upright by its EXIF orientation unless the
// options keep it as stored.
std::optional<ToolError> ReadPicture(const std::string& path, const codecs::DecodeOptions& options,
                                     codecs::Picture& picture);
// The same, reading the file's bytes into `fileBytes`, whose capacity a
// worker keeps from file to file.
std::optional<ToolError> ReadPicture(const std::string& path, const codecs::DecodeOptions& options,
                                     codecs::Picture& picture, codecs::ByteBuffer& fileBytes);

// The warnings to print on stderr about a picture read from `file`, one
// for each fault of a damaged file that was decoded all the same:
// "zuzuviz: FILE: warning: damaged FORMAT file: ...".
std::vector<std::string> DamageWarnings(const std::string& file, const codecs::PictureInfo& info);

// Writes the whole picture to `path` in `format`.  Messages name the file
// `shownName` (the target of a temporary path).  What the encoder notes
// (a depth it reduced) is added to `notes` when given.
std::optional<ToolError> WritePicture(const codecs::Picture& picture, codecs::FileFormat format,
                                      const std::string& path, const std::string& shownName,
                                      const EncoderSettings& settings, std::vector<std::string>* notes = nullptr);
// The same, encoding JPEG files into `encoded`, whose capacity a worker
// keeps (the other encoders have buffers of their own).
std::optional<ToolError> WritePicture(const codecs::Picture& picture, codecs::FileFormat format,
                                      const std::string& path, const std::string& shownName,
                                      const EncoderSettings& settings, codecs::ByteBuffer& encoded,
                                      std::vector<std::string>* notes = nullptr);

}  // namespace zuzuviz::cli

#endif
