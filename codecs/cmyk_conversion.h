// CMYK pixels to RGB: through the file's ICC profile with LittleCMS when it
// has a CMYK one, else with the ink formula.
#ifndef ZUZUVIZ_CODECS_CMYK_CONVERSION_H
#define ZUZUVIZ_CODECS_CMYK_CONVERSION_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zuzuviz::codecs {

// Converts `pixels` CMYK pixels (4 bytes each, 0 = no ink; with
// `inverted`, as Adobe writes them, 255 = no ink) into RGB pixels (3 bytes
// each) in `rgb`, which must not overlap `cmyk`.  With a CMYK profile the
// result is sRGB; without one, R = (255 - C)(255 - K) / 255 rounded, and so
// on for G and B.  False, with `note` holding the reason, when nothing
// could be converted; otherwise `note` says which conversion ran.
bool ConvertCmykToRgb(const std::uint8_t* cmyk, std::size_t pixels, bool inverted,
                      const std::vector<std::uint8_t>& iccProfile, std::uint8_t* rgb, std::string& note);

}  // namespace zuzuviz::codecs

#endif
