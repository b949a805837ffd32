// EXIF data made from what a camera says of a shot, for pictures whose
// files keep it in a form of their own (camera raw files as LibRaw reads
// them).
#ifndef ZUZUVIZ_CODECS_EXIF_SHOT_H
#define ZUZUVIZ_CODECS_EXIF_SHOT_H

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace zuzuviz::codecs {

// Empty strings and zeros are left out.
struct ShotDescription {
    std::string make;
    std::string model;
    std::string lens;
    std::string artist;
    std::string description;
    float isoSpeed = 0;
    float exposureSeconds = 0;
    float fNumber = 0;
    float focalLengthMm = 0;
    std::time_t taken = 0;  // seconds since 1970 in the camera's clock, as LibRaw gives it
};

// Little-endian EXIF data from its TIFF header on, orientation 1; empty
// when the shot says nothing or memory runs out.
std::vector<std::uint8_t> ExifOfShot(const ShotDescription& shot);

}  // namespace zuzuviz::codecs

#endif
