// TIFF files written with libtiff's own API, tag by tag and sample by
// sample, so that the decoder is tested on files it did not write; and
// small edits of their first directory, for the damaged ones.
#ifndef ZUZUVIZ_TESTS_CLI_TIFF_FIXTURES_H
#define ZUZUVIZ_TESTS_CLI_TIFF_FIXTURES_H

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace zuzuviz::testing {

struct TiffPage {
    std::uint32_t width = 4;
    std::uint32_t height = 3;
    std::uint16_t bits = 8;
    std::uint16_t samples = 1;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t compression = COMPRESSION_NONE;
    bool separate = false;
    std::uint32_t tileWidth = 0;  // 0: strips
    std::uint32_t tileHeight = 0;
    std::uint32_t rowsPerStrip = 0;  // 0: libtiff's choice
    std::vector<std::uint16_t> extraSamples;
    std::vector<std::uint16_t> colourMap;  // all red entries, then green, then blue
    std::uint16_t orientation = 0;         // 0: no tag
    std::uint16_t sampleFormat = 0;        // 0: no tag
    std::uint16_t inkSet = 0;              // 0: no tag
    std::vector<std::uint8_t> iccProfile;
    float xResolution = 0;  // 0: no resolution tags
    float yResolution = 0;
    std::uint16_t resolutionUnit = RESUNIT_INCH;
    bool software = false;  // a Software tag, the last tag of a simple directory
    // Sample s of pixel (x, y); JPEG pages are written as 8-bit RGB or grey.
    std::function<std::uint32_t(std::uint32_t x, std::uint32_t y, unsigned s)> sample =
        [](std::uint32_t x, std::uint32_t y, unsigned s) { return x * 40 + y * 20 + s * 7; };
};

// The file of those pages, little-endian unless `bigEndian`; fails the
// test when libtiff refuses.
std::vector<std::uint8_t> TiffBytes(const std::vector<TiffPage>& pages, bool bigEndian = false);

// The first directory's entry for `tag` given another value or number, in
// a little-endian classic file; false when there is no such entry.
bool SetTiffTagValue(std::vector<std::uint8_t>& tiff, std::uint16_t tag, std::uint32_t value);
bool RenumberTiffTag(std::vector<std::uint8_t>& tiff, std::uint16_t tag, std::uint16_t newTag);

// A side x side 8-bit RGB file of one Deflate strip that holds
// more data than its rows need: one stored block of 4000 bytes of `value`
// (side at most 36).  Read as it should be, every sample is `value`.
std::vector<std::uint8_t> OverlongDeflateStripTiff(std::uint16_t side, std::uint8_t value);

// With ZUZUVIZ_SEED_DIR set, keeps the file in its folder `target`
// (tiff_fuzz or webp_fuzz), named by its contents: the files the tests
// build seed the fuzz targets (a small set of them is kept in
// fuzz/corpus/TARGET/).  TiffBytes keeps every file it writes.
void KeepAsFuzzSeed(const std::vector<std::uint8_t>& file, const char* target);

}  // namespace zuzuviz::testing

#endif
