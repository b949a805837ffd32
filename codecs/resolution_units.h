// The resolution in the picture's unit (pixels per metre, whole numbers)
// and in the units files state it in.
#ifndef ZUZUVIZ_CODECS_RESOLUTION_UNITS_H
#define ZUZUVIZ_CODECS_RESOLUTION_UNITS_H

#include <cstdint>

namespace zuzuviz::codecs {

// Pixels per metre, rounded, of a value per inch or per centimetre; 0 for
// values that are not positive or pass 32 bits.
std::uint32_t PixelsPerMetreFromInch(double perInch);
std::uint32_t PixelsPerMetreFromCentimetre(double perCentimetre);

// Dots per inch for pixels per metre: the whole number of dots whose
// metre value rounds to it where there is one (11811 is 300 dpi, not
// 299.9994), else the exact quotient.
double DotsPerInch(std::uint32_t pixelsPerMetre);

}  // namespace zuzuviz::codecs

#endif
