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
    TooLarge,           // more pixels than the limit, or than memory's arithmetic allows
    OutOfMemory,
    NoSuchPage,         // a page past the last one of a multi-page file
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Ok;
    std::string detail;  // the decoder's words, or what is unsupported
    bool ok() const { return status == DecodeStatus::Ok; }
};

inline DecodeResult DecodeFailure(DecodeStatus status, std::string detail = std::string()) {
    return DecodeResult{status, std::move(detail)};
}

struct DecodeOptions {
    // Reduce 16-bit samples to 8 bits on reading, rounding to nearest.
    bool reduceSixteenBit = false;
    // The most pixels (width x height) a decoder accepts from a file's
    // header before it allocates anything; 0 for no limit of its own.
    std::uint64_t pixelLimit = 0;
    // The page of a multi-page file to read, from 1; 0 reads the first and
    // notes how many there are.
    std::uint32_t page = 0;
};

// TooLarge when the declared size passes the options' pixel limit, else Ok.
DecodeResult CheckPixelLimit(std::uint32_t width, std::uint32_t height, const DecodeOptions& options);

enum class EncodeStatus {
    Ok,
    NoImage,      // no picture with rows and columns
    BadOption,    // a setting out of range
    OutOfMemory,
    Failed,       // the format library refused; see the error text
};

const char* EncodeStatusText(EncodeStatus status);

}  // namespace zuzuviz::codecs

#endif
