// What the decoders and encoders answer.
#ifndef ZUZUVIZ_CODECS_CODEC_STATUS_H
#define ZUZUVIZ_CODECS_CODEC_STATUS_H

#include <string>

namespace zuzuviz::codecs {

enum class DecodeStatus {
    Ok,
    NotAnImage,         // no known signature
    Damaged,            // the format's own decoder refused the data
    SixteenBit,         // 16 bits per sample, and no reduction was asked for
    UnsupportedLayout,  // a layout the tool cannot bring to 24 bits
    TooLarge,           // the 24-bit form would not fit in one block
    OutOfMemory,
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
    // Take the high byte of 16-bit samples instead of refusing them.
    bool reduceSixteenBit = false;
};

// The codes of the encoders' EncodeToMemory.  -1 is never among them: the
// encoded save keeps it for a file that cannot be written.
enum EncodeStatus : int {
    kEncodeOk = 0,
    kEncodeNoImage = 1,      // no block, not 24-bit, or no rows or columns
    kEncodeBadOption = 2,    // a pass-through value out of range
    kEncodeOutOfMemory = 3,
    kEncodeFailed = 4,       // the format library refused; see LastError()
};

const char* EncodeStatusText(int status);

}  // namespace zuzuviz::codecs

#endif
