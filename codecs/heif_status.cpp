#include "codecs/heif_status.h"

#include <cstring>
#include <string>

namespace zuzuviz::codecs {

DecodeResult FromHeifError(const heif_error& error) {
    const std::string words = error.message != nullptr ? error.message : "libheif error";
    // libheif files its limits under memory errors.
    if (error.code != heif_error_Ok && error.subcode == heif_suberror_Security_limit_exceeded) {
        return DecodeFailure(DecodeStatus::OverPixelLimit, words);
    }
    switch (error.code) {
        case heif_error_Ok:
            return DecodeResult();
        case heif_error_Memory_allocation_error:
            return DecodeFailure(DecodeStatus::OutOfMemory, words);
        case heif_error_Unsupported_filetype:
        case heif_error_Unsupported_feature:
            return DecodeFailure(DecodeStatus::UnsupportedLayout, words);
        default:
            break;
    }
    return DecodeFailure(DecodeStatus::Damaged, words);
}

bool HostIsLittleEndian() {
    const std::uint16_t one = 1;
    std::uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

}  // namespace zuzuviz::codecs
