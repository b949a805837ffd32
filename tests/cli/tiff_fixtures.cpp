#include "tests/cli/tiff_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zuzuviz::testing {
namespace {

// One row of `count` samples at the page's depth, packed most significant
// bits first below 8 bits, host-endian above.
void PackSamples(const TiffPage& page, const std::vector<std::uint32_t>& values, std::vector<std::uint8_t>& row) {
    const unsigned bits = page.bits;
    row.assign((values.size() * bits + 7) / 8, 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint32_t value = values[i];
        if (bits < 8) {
            row[i * bits / 8] |= static_cast<std::uint8_t>((value & ((1u << bits) - 1)) << (8 - bits - i * bits % 8));
        } else if (bits == 8) {
            row[i] = static_cast<std::uint8_t>(value);
        } else if (bits == 16) {
            const auto sample = static_cast<std::uint16_t>(value);
            std::memcpy(&row[2 * i], &sample, 2);
        } else {
            std::memcpy(&row[4 * i], &value, 4);
        }
    }
}

// The samples of one row of a piece: every sample of each pixel, or the
// one sample of a plane.
std::vector<std::uint32_t> PieceRow(const TiffPage& page, std::uint32_t left, std::uint32_t width, std::uint32_t y,
                                    int plane) {
    std::vector<std::uint32_t> values;
    for (std::uint32_t x = left; x < left + width; ++x) {
        const bool inside = x < page.width && y < page.height;
        for (unsigned s = 0; s < page.samples; ++s) {
            if (plane >= 0 && s != static_cast<unsigned>(plane)) continue;
            values.push_back(inside ? page.sample(x, y, s) : 0);
        }
    }
    return values;
}

void WritePage(TIFF* tiff, const TiffPage& page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<int>(page.bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<int>(page.samples));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<int>(page.photometric));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<int>(page.compression));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 static_cast<int>(page.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    if (!page.extraSamples.empty()) {
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<int>(page.extraSamples.size()), page.extraSamples.data());
    }
    if (!page.colourMap.empty()) {
        const std::size_t entries = std::size_t{1} << page.bits;
        TIFFSetField(tiff, TIFFTAG_COLORMAP, page.colourMap.data(), page.colourMap.data() + entries,
                     page.colourMap.data() + 2 * entries);
    }
    if (page.orientation != 0) TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<int>(page.orientation));
    if (page.sampleFormat != 0) TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, static_cast<int>(page.sampleFormat));
    if (page.inkSet != 0) TIFFSetField(tiff, TIFFTAG_INKSET, static_cast<int>(page.inkSet));
    if (!page.iccProfile.empty()) {
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(page.iccProfile.size()),
                     page.iccProfile.data());
    }
    if (page.xResolution > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<double>(page.xResolution));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<double>(page.yResolution));
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, static_cast<int>(page.resolutionUnit));
    }
    if (page.software) TIFFSetField(tiff, TIFFTAG_SOFTWARE, "fixture");
    if (page.photometric == PHOTOMETRIC_YCBCR && page.compression != COMPRESSION_JPEG) {
        TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);  // a sample of each kind for every pixel
    }
    if (page.compression == COMPRESSION_JPEG) {
        TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 100);
        if (page.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }

    const int planes = page.separate ? page.samples : 1;
    std::vector<std::uint8_t> packed;
    if (page.tileWidth == 0) {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                     page.rowsPerStrip != 0 ? page.rowsPerStrip : TIFFDefaultStripSize(tiff, 0));
        for (int plane = 0; plane < planes; ++plane) {
            for (std::uint32_t y = 0; y < page.height; ++y) {
                PackSamples(page, PieceRow(page, 0, page.width, y, page.separate ? plane : -1), packed);
                ASSERT_EQ(TIFFWriteScanline(tiff, packed.data(), y, static_cast<std::uint16_t>(plane)), 1);
            }
        }
        return;
    }
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, page.tileWidth);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, page.tileHeight);
    std::vector<std::uint8_t> tile;
    for (int plane = 0; plane < planes; ++plane) {
        for (std::uint32_t top = 0; top < page.height; top += page.tileHeight) {
            for (std::uint32_t left = 0; left < page.width; left += page.tileWidth) {
                tile.clear();
                for (std::uint32_t y = top; y < top + page.tileHeight; ++y) {
                    PackSamples(page, PieceRow(page, left, page.tileWidth, y, page.separate ? plane : -1), packed);
                    tile.insert(tile.end(), packed.begin(), packed.end());
                }
                ASSERT_GE(TIFFWriteTile(tiff, tile.data(), left, top, 0, static_cast<std::uint16_t>(plane)), 0);
            }
        }
    }
}

// The first directory's entry for `tag`, or null.
std::uint8_t* FindEntry(std::vector<std::uint8_t>& tiff, std::uint16_t tag) {
    if (tiff.size() < 8 || tiff[0] != 'I') return nullptr;
    std::uint32_t offset;
    std::memcpy(&offset, &tiff[4], 4);
    if (offset + 2u > tiff.size()) return nullptr;
    std::uint16_t count;
    std::memcpy(&count, &tiff[offset], 2);
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t* entry = &tiff[offset + 2 + 12u * i];
        std::uint16_t number;
        std::memcpy(&number, entry, 2);
        if (number == tag) return entry;
    }
    return nullptr;
}

}  // namespace

std::vector<std::uint8_t> TiffBytes(const std::vector<TiffPage>& pages, bool bigEndian) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return {};
    const int descriptor = fileno(file);
    TIFF* tiff = TIFFFdOpen(dup(descriptor), "fixture", bigEndian ? "wb" : "wl");
    EXPECT_NE(tiff, nullptr);
    if (tiff != nullptr) {
        for (const TiffPage& page : pages) {
            WritePage(tiff, page);
            EXPECT_EQ(TIFFWriteDirectory(tiff), 1);
        }
        TIFFClose(tiff);
    }
    std::vector<std::uint8_t> bytes;
    std::rewind(file);
    std::uint8_t buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    KeepAsFuzzSeed(bytes, "tiff_fuzz");
    return bytes;
}

void KeepAsFuzzSeed(const std::vector<std::uint8_t>& file, const char* target) {
    const char* folder = std::getenv("ZUZUVIZ_SEED_DIR");
    if (folder == nullptr || *folder == '\0') return;
    std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    for (const std::uint8_t byte : file) hash = (hash ^ byte) * 0x100000001b3ull;
    char name[40];
    std::snprintf(name, sizeof name, "/%016llx.seed", static_cast<unsigned long long>(hash));
    const std::string targetFolder = std::string(folder) + "/" + target;
    std::error_code ignored;
    std::filesystem::create_directories(targetFolder, ignored);
    std::FILE* out = std::fopen((targetFolder + name).c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
}

bool SetTiffTagValue(std::vector<std::uint8_t>& tiff, std::uint16_t tag, std::uint32_t value) {
    std::uint8_t* entry = FindEntry(tiff, tag);
    if (entry == nullptr) return false;
    std::uint16_t type;
    std::memcpy(&type, entry + 2, 2);
    if (type == TIFF_SHORT) {
        const auto shortValue = static_cast<std::uint16_t>(value);
        std::memcpy(entry + 8, &shortValue, 2);
    } else {
        std::memcpy(entry + 8, &value, 4);
    }
    return true;
}

bool RenumberTiffTag(std::vector<std::uint8_t>& tiff, std::uint16_t tag, std::uint16_t newTag) {
    std::uint8_t* entry = FindEntry(tiff, tag);
    if (entry == nullptr) return false;
    std::memcpy(entry, &newTag, 2);
    return true;
}

namespace {

// A one-strip RGB file whose strip is the given bytes, compressed by
// `compression`.
std::vector<std::uint8_t> OneStripRgb(std::uint16_t side, std::uint16_t compression,
                                      const std::vector<std::uint8_t>& strip) {
    std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put16 = [&tiff](std::uint32_t value) {
        tiff.push_back(static_cast<std::uint8_t>(value));
        tiff.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    const auto put32 = [&](std::uint32_t value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    const std::uint32_t entries = 9;
    const std::uint32_t depthsAt = 8 + 2 + 12 * entries + 4;
    const std::uint32_t stripAt = depthsAt + 6;
    const std::uint32_t tags[entries][4] = {
        {TIFFTAG_IMAGEWIDTH, TIFF_SHORT, 1, side},
        {TIFFTAG_IMAGELENGTH, TIFF_SHORT, 1, side},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 3, depthsAt},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, 1, compression},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, 1, PHOTOMETRIC_RGB},
        {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 1, stripAt},
        {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, 1, 3},
        {TIFFTAG_ROWSPERSTRIP, TIFF_SHORT, 1, side},
        {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, 1, static_cast<std::uint32_t>(strip.size())}};
    put16(entries);
    for (const auto& tag : tags) {
        put16(tag[0]);
        put16(tag[1]);
        put32(tag[2]);
        if (tag[1] == TIFF_SHORT && tag[2] == 1) {
            put16(tag[3]);
            put16(0);
        } else {
            put32(tag[3]);
        }
    }
    put32(0);
    for (int i = 0; i < 3; ++i) put16(8);
    tiff.insert(tiff.end(), strip.begin(), strip.end());
    return tiff;
}

}  // namespace

std::vector<std::uint8_t> OverlongDeflateStripTiff(std::uint16_t side, std::uint8_t value) {
    constexpr std::uint32_t kStored = 4000;
    std::vector<std::uint8_t> stream = {0x78,
                                        0x01,
                                        0x01,
                                        kStored & 0xFF,
                                        kStored >> 8,
                                        static_cast<std::uint8_t>(~kStored & 0xFF),
                                        static_cast<std::uint8_t>((~kStored >> 8) & 0xFF)};
    stream.insert(stream.end(), kStored, value);
    const std::uint32_t a = (1u + kStored * value) % 65521u;
    const std::uint32_t b = (kStored + value * (kStored * (kStored + 1) / 2) % 65521u) % 65521u;
    const std::uint32_t adler = b << 16 | a;
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(adler >> shift));
    return OneStripRgb(side, COMPRESSION_ADOBE_DEFLATE, stream);
}

}  // namespace zuzuviz::testing
