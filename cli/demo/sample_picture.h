// The demo's built-in sample: a landscape the program paints itself and
// then flattens into a narrow, slightly warm band of levels, as a faded
// print or a poor scan would be.
#ifndef ZUZUVIZ_CLI_DEMO_SAMPLE_PICTURE_H
#define ZUZUVIZ_CLI_DEMO_SAMPLE_PICTURE_H

#include <cstdint>

#include "codecs/picture.h"

namespace zuzuviz::cli {

constexpr std::int32_t kSampleWidth = 480;
constexpr std::int32_t kSampleHeight = 320;

// The same picture on every run; false when it cannot be allocated.
bool MakeSamplePicture(codecs::Picture& picture);

}  // namespace zuzuviz::cli

#endif
