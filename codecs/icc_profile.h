// The colour space an ICC profile describes, read from its header, so that
// a profile is only written beside pixels it fits.
#ifndef ZUZUVIZ_CODECS_ICC_PROFILE_H
#define ZUZUVIZ_CODECS_ICC_PROFILE_H

#include <cstdint>
#include <vector>

namespace zuzuviz::codecs {

// Whether the profile is for grey data (`grey`) or for RGB data.
bool IccProfileFits(const std::vector<std::uint8_t>& profile, bool grey);

// Whether `exif` starts with a TIFF header.
bool IsTiffHeaded(const std::vector<std::uint8_t>& exif);

}  // namespace zuzuviz::codecs

#endif
