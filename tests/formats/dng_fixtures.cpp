#include "tests/formats/dng_fixtures.h"

#include <cstring>
#include <map>
#include <string>

namespace zuzuviz::testing {
namespace {

enum Type : std::uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSrational = 10 };

// One directory of a little-endian TIFF: its entries by tag, each value
// as the bytes it has in the file.  Offsets to other places in the file
// are patched once the layout is known.
struct Directory {
    struct Entry {
        Type type;
        std::uint32_t count;
        std::vector<std::uint8_t> bytes;
    };
    std::map<std::uint16_t, Entry> entries;

    static void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Shorts(std::uint16_t tag, std::vector<std::uint32_t> values) {
        Entry e{kShort, static_cast<std::uint32_t>(values.size()), {}};
        for (std::uint32_t v : values) Put16(e.bytes, v);
        entries[tag] = e;
    }
    void Longs(std::uint16_t tag, std::vector<std::uint32_t> values) {
        Entry e{kLong, static_cast<std::uint32_t>(values.size()), {}};
        for (std::uint32_t v : values) Put32(e.bytes, v);
        entries[tag] = e;
    }
    void Bytes(std::uint16_t tag, std::vector<std::uint8_t> values) {
        entries[tag] = Entry{kByte, static_cast<std::uint32_t>(values.size()), values};
    }
    void Text(std::uint16_t tag, const std::string& text) {
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        bytes.push_back(0);
        entries[tag] = Entry{kAscii, static_cast<std::uint32_t>(bytes.size()), bytes};
    }
    void Rationals(std::uint16_t tag, Type type, std::vector<std::pair<std::int32_t, std::uint32_t>> values) {
        Entry e{type, static_cast<std::uint32_t>(values.size()), {}};
        for (auto [n, d] : values) {
            Put32(e.bytes, static_cast<std::uint32_t>(n));
            Put32(e.bytes, d);
        }
        entries[tag] = e;
    }
    std::size_t Bytes() const {
        std::size_t size = 2 + 12 * entries.size() + 4;
        for (const auto& [tag, e] : entries) {
            if (e.bytes.size() > 4) size += (e.bytes.size() + 1) & ~std::size_t{1};
        }
        return size;
    }
    // The directory written at `at` of `file`, its long values after it.
    void WriteAt(std::vector<std::uint8_t>& file, std::size_t at) const {
        std::vector<std::uint8_t> out;
        Put16(out, static_cast<std::uint32_t>(entries.size()));
        std::size_t extra = at + 2 + 12 * entries.size() + 4;
        std::vector<std::uint8_t> values;
        for (const auto& [tag, e] : entries) {
            Put16(out, tag);
            Put16(out, e.type);
            Put32(out, e.count);
            if (e.bytes.size() <= 4) {
                std::vector<std::uint8_t> inline4 = e.bytes;
                inline4.resize(4, 0);
                out.insert(out.end(), inline4.begin(), inline4.end());
            } else {
                Put32(out, static_cast<std::uint32_t>(extra + values.size()));
                values.insert(values.end(), e.bytes.begin(), e.bytes.end());
                if (values.size() % 2 != 0) values.push_back(0);
            }
        }
        Put32(out, 0);
        out.insert(out.end(), values.begin(), values.end());
        if (file.size() < at + out.size()) file.resize(at + out.size());
        std::memcpy(file.data() + at, out.data(), out.size());
    }
};

void DescribeCamera(Directory& ifd) {
    ifd.Text(271, "Zuzu Optics");
    ifd.Text(272, "Test Body 1");
    ifd.Bytes(50706, {1, 4, 0, 0});
    ifd.Bytes(50707, {1, 1, 0, 0});
    ifd.Text(50708, "Zuzu Optics Test Body 1");
    // An sRGB-like camera: XYZ (D65) to camera RGB, in ten-thousandths.
    ifd.Rationals(50721, kSrational,
                  {{32406, 10000},
                   {-15372, 10000},
                   {-4986, 10000},
                   {-9689, 10000},
                   {18758, 10000},
                   {415, 10000},
                   {557, 10000},
                   {-2040, 10000},
                   {10570, 10000}});
    ifd.Shorts(50778, {21});
    ifd.Rationals(50728, kRational, {{1, 2}, {1, 1}, {2, 3}});
}

void DescribeMosaic(Directory& ifd, const DngSpec& spec, bool preview) {
    ifd.Longs(254, {0});
    ifd.Longs(256, {spec.width});
    ifd.Longs(257, {spec.height});
    ifd.Shorts(258, {16});
    ifd.Shorts(259, {1});
    ifd.Shorts(262, {32803});
    ifd.Longs(273, {0});  // patched once the layout is known
    ifd.Shorts(277, {1});
    ifd.Longs(278, {spec.height});
    ifd.Longs(279, {spec.width * spec.height * 2});
    ifd.Shorts(284, {1});
    ifd.Shorts(33421, {2, 2});
    ifd.Bytes(33422, {0, 1, 1, 2});
    ifd.Longs(50714, {64});
    ifd.Longs(50717, {4095});
    if (!preview) ifd.Shorts(274, {spec.orientation});
}

}  // namespace

std::vector<std::uint8_t> DngBytes(const DngSpec& spec) {
    const bool preview = spec.previewWidth != 0;
    Directory first, mosaic, exif;
    exif.Rationals(33434, kRational, {{1, 125}});
    exif.Rationals(33437, kRational, {{28, 10}});
    exif.Shorts(34855, {200});
    exif.Text(36867, "2024:05:06 07:08:09");
    exif.Rationals(37386, kRational, {{35, 1}});

    Directory& raw = preview ? mosaic : first;
    DescribeMosaic(raw, spec, preview);
    DescribeCamera(first);
    first.Longs(34665, {0});  // patched below
    if (preview) {
        first.Longs(254, {1});
        first.Longs(256, {spec.previewWidth});
        first.Longs(257, {spec.previewHeight});
        first.Shorts(258, {8, 8, 8});
        first.Shorts(259, {1});
        first.Shorts(262, {2});
        first.Longs(273, {0});
        first.Shorts(274, {spec.orientation});
        first.Shorts(277, {3});
        first.Longs(278, {spec.previewHeight});
        first.Longs(279, {spec.previewWidth * spec.previewHeight * 3});
        first.Shorts(284, {1});
        first.Longs(330, {0});
    }

    // Layout: header, first directory, EXIF directory, mosaic directory,
    // then the mosaic's samples and the preview's.
    const std::size_t firstAt = 8;
    const std::size_t exifAt = firstAt + first.Bytes();
    const std::size_t mosaicAt = exifAt + exif.Bytes();
    const std::size_t samplesAt = mosaicAt + (preview ? mosaic.Bytes() : 0);
    const std::size_t previewAt = samplesAt + std::size_t{spec.width} * spec.height * 2;
    first.Longs(34665, {static_cast<std::uint32_t>(exifAt)});
    raw.Longs(273, {static_cast<std::uint32_t>(samplesAt)});
    if (preview) {
        first.Longs(330, {static_cast<std::uint32_t>(mosaicAt)});
        first.Longs(273, {static_cast<std::uint32_t>(previewAt)});
    }

    std::vector<std::uint8_t> file = {'I', 'I', 42, 0, static_cast<std::uint8_t>(firstAt), 0, 0, 0};
    first.WriteAt(file, firstAt);
    exif.WriteAt(file, exifAt);
    if (preview) mosaic.WriteAt(file, mosaicAt);
    file.resize(samplesAt);
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        for (std::uint32_t x = 0; x < spec.width; ++x) Directory::Put16(file, spec.sensor(x, y));
    }
    for (std::uint32_t i = 0; preview && i < spec.previewWidth * spec.previewHeight * 3; ++i) {
        file.push_back(static_cast<std::uint8_t>(i * 7));
    }
    return file;
}

}  // namespace zuzuviz::testing
