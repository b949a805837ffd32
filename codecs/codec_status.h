// What the decoders, encoders and picture operations answer.
#ifndef ZUZUVIZ_CODECS_CODEC_STATUS_H
#define ZUZUVIZ_CODECS_CODEC_STATUS_H

#include <cstdint>
#include <string>
#include <utility>

namespace zuzuviz::codecs {

enum class DecodeStatus {
    Ok,
    NotAnImage,         // no known signature
    Damaged,            // the format's own decoder refused the data
    SixteenBit,         // 16 bits per sample where only 8 can be worked on
    UnsupportedLayout,  // a layout the tool cannot hold
    TooLarge,           // more pixels than memory's arithmetic allows
    OverPixelLimit,     // more pixels than the options' limit
    OutOfMemory,
    NoSuchPage,  // a page past the last one of a multi-page file
    NoPixels,    // a well-formed file whose picture has a side of 0
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Ok;
    std::string detail;  // the decoder's words, or what is unsupported
    bool ok() const { return status == DecodeStatus::Ok; }
};

inline DecodeResult DecodeFailure(DecodeStatus status, std::string detail = std::string()) {
    return DecodeResult{status, std::move(detail)};
}

// The most pixels a decoder accepts by default: 2^29, room for a 16-bit
// scan of A3 at 1200 dpi (14032 x 19843) and for a panorama as wide as a
// JPEG can be (65535) and 8192 high, but not for the 26000 x 26000 that a
// hostile header of a few bytes declares.
constexpr std::uint64_t kDefaultPixelLimit = std::uint64_t{1} << 29;

// The tone curve camera raw files are rendered with.
enum class RawGamma {
    Srgb,    // the sRGB curve, LibRaw's automatic brightening on
    Linear,  // linear light, not brightened (as dcraw's 16-bit linear output)
};

struct DecodeOptions {
    // Reduce 16-bit samples to 8 bits on reading, rounding to nearest.
    bool reduceSixteenBit = false;
    // The most pixels (width x height) a decoder accepts from a file's
    // header before it allocates anything; 0 for no limit of its own.
    std::uint64_t pixelLimit = kDefaultPixelLimit;
    // The page of a multi-page file to read, from 1; 0 reads the first and
    // notes how many there are.
    std::uint32_t page = 0;
    // Decode what a damaged file still holds instead of refusing it; what
    // was wrong goes into the picture's damage list.
    bool acceptDamaged = false;
    // Leave the pixels as stored whatever the EXIF orientation says (the
    // tool turns pictures upright on reading otherwise).
    bool keepOrientation = false;
    // How camera raw files are rendered.
    RawGamma rawGamma = RawGamma::Srgb;
    // The most threads a decoder may give one picture (TIFF strips and
    // tiles are read on several); 1 reads on the caller's alone.
    unsigned threads = 1;
};

// What every decoder asks of a file's declared size before it allocates
// anything: NoPixels for a side of 0 (so that the other side, however
// long, costs nothing), OverPixelLimit when it passes the options' pixel
// limit, else Ok.
DecodeResult CheckPixelLimit(std::uint32_t width, std::uint32_t height, const DecodeOptions& options);

// At the default pixel limit (or a stricter one), a file also pays for its
// picture with data: up to kFreePictureBytes of samples whatever its size,
// beyond that no more than kPictureBytesPerDataByte for each byte of it.
// Run-length escapes, single-symbol prefix codes and fax rows can declare
// gigabytes in a few bytes; no real picture compresses that far, and a
// limit raised above the default (or 0) lets such files through.
constexpr std::uint64_t kFreePictureBytes = std::uint64_t{16} << 20;
constexpr std::uint64_t kPictureBytesPerDataByte = 16384;

// OverPixelLimit, naming the size and the `dataBytes` of `what` ("run-length
// data"), when a width x height picture of `bytesPerPixel` passes what
// `dataBytes` pay for under the options' limit; else Ok.
DecodeResult CheckDataPaysForPicture(std::uint32_t width, std::uint32_t height, unsigned bytesPerPixel,
                                     std::uint64_t dataBytes, const char* what, const DecodeOptions& options);

enum class EncodeStatus {
    Ok,
    NoImage,    // no picture with rows and columns
    BadOption,  // a setting out of range
    OutOfMemory,
    Failed,  // the format library refused; see the error text
};

const char* EncodeStatusText(EncodeStatus status);

}  // namespace zuzuviz::codecs

#endif
