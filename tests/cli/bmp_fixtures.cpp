#include "tests/cli/bmp_fixtures.h"

namespace zuzuviz::testing {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> BmpBytes(const BmpFixture& fixture) {
    std::vector<std::uint8_t> header;
    const bool core = fixture.headerBytes == 12;
    Put32(header, fixture.headerBytes);
    if (core) {
        Put16(header, static_cast<std::uint32_t>(fixture.width));
        Put16(header, static_cast<std::uint32_t>(fixture.height));
        Put16(header, 1);
        Put16(header, fixture.bitCount);
    } else {
        // The 40-byte fields, then masks, then zeros; cut to the header's size.
        Put32(header, static_cast<std::uint32_t>(fixture.width));
        Put32(header, static_cast<std::uint32_t>(fixture.height));
        Put16(header, 1);
        Put16(header, fixture.bitCount);
        Put32(header, fixture.compression);
        Put32(header, static_cast<std::uint32_t>(fixture.bits.size()));
        Put32(header, 2835);  // 72 dpi
        Put32(header, 2835);
        Put32(header, fixture.coloursUsed);
        Put32(header, 0);
        if (fixture.headerBytes >= 52) {
            for (std::uint32_t mask : fixture.masks) Put32(header, mask);
        }
        header.resize(fixture.headerBytes, 0);
    }
    std::vector<std::uint8_t> after;
    if (fixture.headerBytes == 40) {
        for (std::uint32_t mask : fixture.masks) Put32(after, mask);
    }
    for (std::uint32_t entry : fixture.table) {
        after.push_back(static_cast<std::uint8_t>(entry));
        after.push_back(static_cast<std::uint8_t>(entry >> 8));
        after.push_back(static_cast<std::uint8_t>(entry >> 16));
        if (!core) after.push_back(0);
    }
    std::vector<std::uint8_t> file;
    if (fixture.fileHeader) {
        const std::uint32_t offset = static_cast<std::uint32_t>(14 + header.size() + after.size());
        file = {'B', 'M'};
        Put32(file, static_cast<std::uint32_t>(offset + fixture.bits.size()));
        Put32(file, 0);
        Put32(file, offset);
    }
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), after.begin(), after.end());
    file.insert(file.end(), fixture.bits.begin(), fixture.bits.end());
    return file;
}

std::vector<std::uint8_t> PaddedRows(std::initializer_list<std::vector<std::uint8_t>> rows) {
    std::vector<std::uint8_t> bits;
    for (const std::vector<std::uint8_t>& row : rows) {
        bits.insert(bits.end(), row.begin(), row.end());
        bits.resize((bits.size() + 3) / 4 * 4, 0);
    }
    return bits;
}

std::vector<std::uint8_t> Pixels16(std::initializer_list<std::uint16_t> pixels) {
    std::vector<std::uint8_t> row;
    for (std::uint16_t pixel : pixels) Put16(row, pixel);
    return row;
}

std::vector<std::uint8_t> Pixels32(std::initializer_list<std::uint32_t> pixels) {
    std::vector<std::uint8_t> row;
    for (std::uint32_t pixel : pixels) Put32(row, pixel);
    return row;
}

}  // namespace zuzuviz::testing
