// Every message the tool and the Python package give about a file,
// declared once: the enum and the texts are both built from this table.
// "{}" marks where a detail goes.
#ifndef ZUZUVIZ_FILES_MESSAGES_H
#define ZUZUVIZ_FILES_MESSAGES_H

#include <initializer_list>
#include <string>

namespace zuzuviz::files {

#define ZUZUVIZ_TOOL_MESSAGES(X)                                                                                 \
    X(MissingFile, "no such file")                                                                               \
    X(NotAFile, "not a regular file")                                                                            \
    X(Unreadable, "cannot be read: {}")                                                                          \
    X(NotAnImage, "not a BMP, PNG, JPEG, TIFF, WebP, GIF, HEIF, AVIF, JPEG XL or camera raw image")              \
    X(Damaged, "damaged {} file: {}")                                                                            \
    X(SixteenBit, "16 bits per sample: add --reduce-16-bit to reduce it to 8")                                   \
    X(UnsupportedLayout, "unsupported: {}")                                                                      \
    X(TooLarge, "too large to process: {}")                                                                      \
    X(OutOfMemory, "out of memory")                                                                              \
    X(NothingToStretch, "all pixels have one value: nothing to stretch")                                         \
    X(MidtoneRange, "midtone percentages must be 0 to 100 (CurveFailed)")                                        \
    X(NoRange,                                                                                                   \
      "the black point ({}) is not below the white point ({}) at these clips: "                                  \
      "nothing to stretch (CurveFailed)")                                                                        \
    X(NothingCounted, "no pixel counts (all transparent, masked off or outside the region): nothing to stretch") \
    X(MaskSize, "the mask {} is {} pixels and the picture {}: they must be the same size")                       \
    X(CurveDepth, "the curve {} is for {}-bit pictures and this one has {} bits a sample")                       \
    X(CurveDamaged, "damaged curve file, line {}: {}")                                                           \
    X(LinkedDepths,                                                                                              \
      "{} bits a sample where {} has {}: --linked needs one depth "                                              \
      "(add --reduce-16-bit to link them at 8 bits)")                                                            \
    X(RegionOutside, "region {} does not lie inside the {} picture")                                             \
    X(OperationFailed, "{} failed")                                                                              \
    X(SheetFailed, "cannot draw the sheet: {}")                                                                  \
    X(OutputExists, "{} exists: add --force to replace it")                                                      \
    X(OutputIsInput, "{} is the input: add --in-place to replace it")                                            \
    X(OutputClash, "{} is also the output of {}")                                                                \
    X(NoFolder, "folder {} does not exist")                                                                      \
    X(WriteFailed, "cannot write {}: {}")                                                                        \
    X(DiskFull, "cannot write {}: the disk is full")                                                             \
    X(QuotaExceeded, "cannot write {}: the disk is full for this user (quota exceeded)")                         \
    X(FolderNotCreated, "cannot create the folder: {}")                                                          \
    X(Interrupted, "interrupted")                                                                                \
    X(EncodeFailed, "cannot encode {}: {}")                                                                      \
    X(UnknownFormat,                                                                                             \
      "unknown output format of {}: use .bmp, .png, .jpg, .tif, "                                                \
      ".webp, .gif, .heic, .avif or .jxl")                                                                       \
    X(NoSuchPage, "no such page: {}")                                                                            \
    X(OverPixelLimit, "too large: {} (--max-pixels N raises the limit)")                                         \
    X(NoPixels, "the picture has no pixels: {}")                                                                 \
    X(DamageAccepted, "warning: damaged {} file: {}; decoded what it holds")                                     \
    X(ReadOnlyFormat,                                                                                            \
      "cannot write {}: camera raw files are only read "                                                         \
      "(write .tif or .png to keep 16 bits, or add --format tif with --out-dir)")

enum class Message {
#define ZUZUVIZ_MESSAGE_ENUM(name, text) name,
    ZUZUVIZ_TOOL_MESSAGES(ZUZUVIZ_MESSAGE_ENUM)
#undef ZUZUVIZ_MESSAGE_ENUM
};

// The message's text with each "{}" replaced by the next detail.
std::string FormatMessage(Message message, std::initializer_list<std::string> details = {});

// A failure about one file: printed as "zuzuviz: FILE: reason".
struct ToolError {
    Message message;
    std::string reason;
};

inline ToolError MakeError(Message message, std::initializer_list<std::string> details = {}) {
    return ToolError{message, FormatMessage(message, details)};
}

std::string ErrorLine(const std::string& file, const ToolError& error);

// A decoder's or encoder's words as part of one line: the line breaks a
// library ends or splits its message with become "; " inside and go at
// the end.
std::string OneLine(const std::string& words);

}  // namespace zuzuviz::files

#endif
