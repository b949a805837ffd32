// Metadata written for the tests: EXIF data laid out by hand (a TIFF
// header and its directories, independent of the library that reads it)
// and a CMYK ICC profile made with LittleCMS.
#ifndef ZUZUVIZ_TESTS_CLI_METADATA_FIXTURES_H
#define ZUZUVIZ_TESTS_CLI_METADATA_FIXTURES_H

#include <cstdint>
#include <vector>

namespace zuzuviz::testing {

struct ExifFixture {
    bool bigEndian = false;
    std::uint16_t orientation = 0;  // 0: no tag
    std::uint32_t dpi = 0;          // X and YResolution, 0: no tags
    std::uint16_t resolutionUnit = 2;
    std::uint32_t pixelWidth = 0;  // PixelX/YDimension, 0: no EXIF directory
    std::uint32_t pixelHeight = 0;
    bool shortDimensions = true;          // as SHORT, else LONG
    std::vector<std::uint8_t> thumbnail;  // in IFD1 when not empty
};

// EXIF data from its TIFF header on.
std::vector<std::uint8_t> ExifBytes(const ExifFixture& fixture);

// A CMYK output profile whose colours are not the formula's: paper white
// for no ink, black for full black ink, and for the rest the formula's
// colour darkened and warmed.
std::vector<std::uint8_t> CmykTestProfile();

}  // namespace zuzuviz::testing

#endif
