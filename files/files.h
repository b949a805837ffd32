// The file layer of the tool and the Python package: pictures read from
// files and written to them as both do (or from and to bytes in memory),
// outputs written so that nothing is lost and nothing is left behind, where
// a batch's outputs go, the refusal of curves that stretch nothing, and the
// interrupts that long runs poll.  Every failure is a ToolError of
// messages.h, whose text names no file: callers put the name in front.
#ifndef ZUZUVIZ_FILES_FILES_H
#define ZUZUVIZ_FILES_FILES_H

#include <zuzuviz/toolbox.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/byte_buffer.h"
#include "codecs/codec_status.h"
#include "codecs/jpeg_codec.h"
#include "codecs/picture.h"
#include "codecs/tiff_codec.h"
#include "files/messages.h"

namespace zuzuviz::files {

// ---- Formats by name

// The format named by a file's extension (.bmp .dib, .png, .jpg .jpeg .jpe,
// .tif .tiff, .webp, .gif, .heic .heif .hif, .avif, .jxl, and the camera
// raw extensions such as .dng .cr2 .cr3 .nef .arw .orf .rw2 .raf, in any
// case); none for another extension.
std::optional<codecs::FileFormat> FormatOfName(const std::string& path);
// Whether pictures are written in the format: every one but camera raw.
bool Writable(codecs::FileFormat format);
const char* FormatName(codecs::FileFormat format);
const char* FormatExtension(codecs::FileFormat format);

// ---- Reading: the format is found from the file's first bytes

// Replaces what `picture` held by the file's picture (in its buffer, when
// that is large enough), turned upright by its EXIF orientation unless the
// options keep it as stored; the EXIF then says so, and its thumbnail is
// dropped.
std::optional<ToolError> ReadPicture(const std::string& path, const codecs::DecodeOptions& options,
                                     codecs::Picture& picture);
// The same, reading the file's bytes into `fileBytes`, whose capacity a
// worker keeps from file to file.  A TIFF that is no camera raw file is
// read where it lies instead, its strips straight into the picture, on up
// to `options.threads` threads.
std::optional<ToolError> ReadPicture(const std::string& path, const codecs::DecodeOptions& options,
                                     codecs::Picture& picture, codecs::ByteBuffer& fileBytes);

// The same on a file's bytes in memory (`size` of them at `bytes`): the
// format found from the first of them.
std::optional<ToolError> DecodePicture(const std::uint8_t* bytes, std::size_t size,
                                       const codecs::DecodeOptions& options, codecs::Picture& picture);

// The warnings to print on stderr about a picture read from `file`, one
// for each fault of a damaged file that was decoded all the same:
// "zuzuviz: FILE: warning: damaged FORMAT file: ...".
std::vector<std::string> DamageWarnings(const std::string& file, const codecs::PictureInfo& info);

// ---- Writing: the format is the one asked for, or the name's

struct EncoderSettings {
    int jpegQuality = 0;  // 0: the encoder's default
    codecs::JpegSubsampling jpegSubsampling = codecs::JpegSubsampling::Default;
    int pngLevel = -1;  // zlib level 0..9; -1: the PNG writer's default
    // jpegQuality is the quality of lossy WebP, HEIF, AVIF and JPEG XL too.
    codecs::TiffCompression tiffCompression = codecs::TiffCompression::Default;
    bool lossless = false;      // WebP, HEIF, AVIF and JPEG XL written losslessly
    unsigned heifBitDepth = 0;  // HEIC 8 or 10, AVIF 8 or 12; 0: the deeper one from 16 bits, else 8
    unsigned threads = 1;       // the most a TIFF's strips are compressed on
};

// Writes the whole picture to `path` in `format`, as it stands: no
// temporary file (WriteSafely gives one).  A TIFF is written as it is
// encoded, so a failure may leave part of it.  Messages name the file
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

// The file WritePicture would write, into `bytes` in memory instead.
std::optional<ToolError> EncodePicture(const codecs::Picture& picture, codecs::FileFormat format,
                                       const std::string& shownName, const EncoderSettings& settings,
                                       std::vector<std::uint8_t>& bytes, std::vector<std::string>* notes = nullptr);

// Writes the picture to `path` in the format its extension names, through
// WriteSafely; `encoded` (may be null) holds the encoded bytes.
std::optional<ToolError> WritePictureSafely(const codecs::Picture& picture, const std::string& path, bool mayReplace,
                                            const EncoderSettings& encoder, std::vector<std::string>* notes = nullptr,
                                            codecs::ByteBuffer* encoded = nullptr);

// ---- Curves that stretch nothing

// Why curves made from `histogram` would stretch nothing at all, if so:
// no pixel counted, or no channel the mode stretches with a black point
// below its white point.  `grey`: the picture has one colour channel.
std::optional<ToolError> NothingToStretch(const zuzuviz_curves& curves, const zuzuviz_histogram& histogram, bool grey);

// For per-channel curves of a colour picture: the channels left as they
// are for want of range while others are stretched ("blue has one value
// (0) in every pixel: left as it is"); empty when none.
std::string FlatChannelNote(const zuzuviz_curves& curves, const zuzuviz_histogram& histogram);

// ---- Atomic output
//
// The file is written whole to a temporary file in the target's folder (an
// unnamed one where the file system allows, which even a killed process
// cannot leave behind) and then put into place, so the target is either
// untouched or complete; an existing file is replaced only when the caller
// allows it.

// Writes the whole file at the temporary path it is given, opening it
// anew (the path may be the system's name for an unnamed file).
using FileWriter = std::function<std::optional<ToolError>(const std::string& temporaryPath)>;

// `mayReplace`: replace an existing target (atomically, keeping its
// permissions); otherwise an existing target is an OutputExists error, also
// when it appears while the file is being written.  The temporary file is
// removed on every failure, and abandoned with an Interrupted error when
// an interrupt came before the file was put into place.  A full disk is
// DiskFull (or QuotaExceeded), naming the target.
std::optional<ToolError> WriteSafely(const std::string& target, bool mayReplace, const FileWriter& write);

// Text files (the report page, curve files): `text` written as WriteSafely
// writes.
std::optional<ToolError> WriteTextSafely(const std::string& target, std::string_view text, bool mayReplace);

// Makes `folder` and its missing parents; FolderNotCreated with the
// system's reason when that fails.
std::optional<ToolError> CreateFolder(const std::string& folder);

// Whether two paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// ---- Where a batch's outputs go

struct OutputOptions {
    std::vector<std::string> inputs;
    std::string output;  // -o: the one input's output
    std::string outDir;  // --out-dir: each input's file name in this folder
    std::string format;  // --format: the extension of --out-dir outputs
    bool inPlace = false;
    bool force = false;  // replace outputs that exist
};

struct OutputTarget {
    std::string path;                // in place: the file an input that is a link leads to
    std::optional<ToolError> error;  // this input cannot be written there
};

// Where each input goes, and why it cannot (an unknown format, the input
// itself, another input's output, an existing file); a usage message when
// the options do not fit together (no output named, -o with several
// inputs...).
std::optional<std::string> PlanOutputs(const OutputOptions& options, std::vector<OutputTarget>& targets);

// ---- Interrupts

// SIGINT, SIGTERM and SIGHUP (those not ignored when the tool started)
// only set a flag from then on, which long runs poll: a batch stops taking
// files, writers abandon their temporary files.  A second signal of the
// same kind ends the process at once.  Without the call (the Python
// package) no interrupt is ever requested.
void CatchInterrupts();
bool InterruptRequested();

}  // namespace zuzuviz::files

#endif
