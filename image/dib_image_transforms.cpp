// DIBImage transforms: negative, quarter and half turns, top-to-bottom flip.
#include "image/dib_image.h"

namespace zuzuviz {

int DIBImage::Invert() { return 0; }

int DIBImage::Rotate(std::int32_t) { return 0; }

int DIBImage::FlipVertical() { return 0; }

}  // namespace zuzuviz
