#include "codecs/codec_status.h"

namespace zuzuviz::codecs {

const char* EncodeStatusText(int status) {
    switch (status) {
        case kEncodeOk: return "encoded";
        case kEncodeNoImage: return "no 24-bit picture with rows and columns to encode";
        case kEncodeBadOption: return "encoder setting out of range";
        case kEncodeOutOfMemory: return "out of memory while encoding";
        case kEncodeFailed: return "the encoder failed";
        default: return "unknown encoder result";
    }
}

}  // namespace zuzuviz::codecs
