// Typed access to a picture's samples, so that one template serves 8- and
// 16-bit pictures alike.
#ifndef ZUZUVIZ_CODECS_PICTURE_SAMPLES_H
#define ZUZUVIZ_CODECS_PICTURE_SAMPLES_H

#include <cstdint>

#include "codecs/picture.h"

namespace zuzuviz::codecs {

template <typename Sample>
Sample* SampleRow(Picture& picture, std::uint32_t y);
template <typename Sample>
const Sample* SampleRow(const Picture& picture, std::uint32_t y);

template <>
inline std::uint8_t* SampleRow<std::uint8_t>(Picture& picture, std::uint32_t y) {
    return picture.Row(y);
}
template <>
inline const std::uint8_t* SampleRow<std::uint8_t>(const Picture& picture, std::uint32_t y) {
    return picture.Row(y);
}
template <>
inline std::uint16_t* SampleRow<std::uint16_t>(Picture& picture, std::uint32_t y) {
    return picture.Row16(y);
}
template <>
inline const std::uint16_t* SampleRow<std::uint16_t>(const Picture& picture, std::uint32_t y) {
    return picture.Row16(y);
}

// Calls `work` with a value of the picture's sample type (std::uint8_t or
// std::uint16_t), for generic lambdas: [&](auto sample) { using Sample =
// decltype(sample); ... }.
template <typename Work>
decltype(auto) WithSampleType(const Picture& picture, Work&& work) {
    if (picture.BitsPerSample() == 16) return work(std::uint16_t{});
    return work(std::uint8_t{});
}

}  // namespace zuzuviz::codecs

#endif
