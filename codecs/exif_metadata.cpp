#include "codecs/exif_metadata.h"

#include <libexif/exif-data.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "codecs/resolution_units.h"

namespace zuzuviz::codecs {
namespace {

constexpr unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kUnitInch = 2;
constexpr std::uint16_t kUnitCentimetre = 3;

// libexif's memory through malloc and free, so that the thumbnail it
// allocated and the data it saves can be given back here.
void* Allocate(ExifLong bytes) { return std::calloc(bytes, 1); }
void* Reallocate(void* block, ExifLong bytes) { return std::realloc(block, bytes); }
void Free(void* block) { std::free(block); }

struct ExifDeleter {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
using ExifHandle = std::unique_ptr<ExifData, ExifDeleter>;

// The data as libexif holds it, or null when it cannot be read.  Unknown
// tags are kept, nothing is added to follow the standard, maker notes are
// left alone.
ExifHandle Load(const std::vector<std::uint8_t>& exif) {
    if (exif.size() < 8) return nullptr;
    ExifMem* memory = exif_mem_new(Allocate, Reallocate, Free);
    if (memory == nullptr) return nullptr;
    ExifHandle data(exif_data_new_mem(memory));
    exif_mem_unref(memory);
    if (!data) return nullptr;
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    std::vector<unsigned char> framed(sizeof kExifHeader + exif.size());
    std::memcpy(framed.data(), kExifHeader, sizeof kExifHeader);
    std::memcpy(framed.data() + sizeof kExifHeader, exif.data(), exif.size());
    exif_data_load_data(data.get(), framed.data(), static_cast<unsigned int>(framed.size()));
    if (data->ifd[EXIF_IFD_0] == nullptr || data->ifd[EXIF_IFD_0]->count == 0) return nullptr;
    return data;
}

ExifEntry* Entry(ExifData* data, ExifIfd ifd, ExifTag tag) {
    return data->ifd[ifd] == nullptr ? nullptr : exif_content_get_entry(data->ifd[ifd], tag);
}

bool HoldsOne(const ExifEntry* entry, ExifFormat format) {
    return entry != nullptr && entry->format == format && entry->components >= 1 && entry->data != nullptr &&
           entry->size >= exif_format_get_size(format);
}

// A SHORT or LONG entry's value; 0 for anything else.
std::uint32_t Number(const ExifEntry* entry, ExifByteOrder order) {
    if (HoldsOne(entry, EXIF_FORMAT_SHORT)) return exif_get_short(entry->data, order);
    if (HoldsOne(entry, EXIF_FORMAT_LONG)) return exif_get_long(entry->data, order);
    return 0;
}

// Writes a SHORT or LONG entry; a SHORT too narrow for the value becomes a
// LONG.  False when memory runs out.
bool SetNumber(ExifEntry* entry, ExifByteOrder order, std::uint32_t value) {
    if (HoldsOne(entry, EXIF_FORMAT_SHORT) && value <= 0xFFFFu) {
        exif_set_short(entry->data, order, static_cast<ExifShort>(value));
        return true;
    }
    if (!HoldsOne(entry, EXIF_FORMAT_LONG)) {
        void* wider = std::realloc(entry->data, 4);
        if (wider == nullptr) return false;
        entry->data = static_cast<unsigned char*>(wider);
        entry->format = EXIF_FORMAT_LONG;
        entry->components = 1;
        entry->size = 4;
    }
    exif_set_long(entry->data, order, value);
    return true;
}

double RationalValue(const ExifEntry* entry, ExifByteOrder order) {
    if (!HoldsOne(entry, EXIF_FORMAT_RATIONAL)) return 0;
    const ExifRational value = exif_get_rational(entry->data, order);
    return value.denominator == 0 ? 0 : static_cast<double>(value.numerator) / value.denominator;
}

// Dots per inch as a rational: whole when the resolution came from a whole
// number of them (300 dpi is 11811 pixels per metre), else to a hundredth.
ExifRational DotsPerInchRational(std::uint32_t perMetre) {
    const double dpi = DotsPerInch(perMetre);  // below 2^27: whole ones fit in 32 bits
    const double hundredths = std::round(dpi * 100);
    if (dpi == std::floor(dpi) || hundredths > 4294967295.0) {
        return ExifRational{static_cast<ExifLong>(std::round(dpi)), 1};
    }
    return ExifRational{static_cast<ExifLong>(hundredths), 100};
}

bool SameRational(const ExifEntry* entry, ExifByteOrder order, ExifRational value) {
    if (!HoldsOne(entry, EXIF_FORMAT_RATIONAL)) return true;  // nothing to change
    const ExifRational held = exif_get_rational(entry->data, order);
    return std::uint64_t{held.numerator} * value.denominator == std::uint64_t{value.numerator} * held.denominator;
}

}  // namespace

unsigned ExifOrientation(const std::vector<std::uint8_t>& exif) {
    ExifHandle data = Load(exif);
    if (!data) return 1;
    const std::uint32_t value =
        Number(Entry(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION), exif_data_get_byte_order(data.get()));
    return value >= 1 && value <= 8 ? value : 1;
}

Resolution ExifResolution(const std::vector<std::uint8_t>& exif) {
    Resolution resolution;
    ExifHandle data = Load(exif);
    if (!data) return resolution;
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    const double x = RationalValue(Entry(data.get(), EXIF_IFD_0, EXIF_TAG_X_RESOLUTION), order);
    const double y = RationalValue(Entry(data.get(), EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION), order);
    const ExifEntry* unitEntry = Entry(data.get(), EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT);
    const std::uint32_t unit = unitEntry == nullptr ? kUnitInch : Number(unitEntry, order);
    if (unit == kUnitInch) {
        resolution = {PixelsPerMetreFromInch(x), PixelsPerMetreFromInch(y)};
    } else if (unit == kUnitCentimetre) {
        resolution = {PixelsPerMetreFromCentimetre(x), PixelsPerMetreFromCentimetre(y)};
    }
    return resolution.known() ? resolution : Resolution();
}

bool EditExif(std::vector<std::uint8_t>& exif, const ExifEdits& edits) {
    ExifHandle data = Load(exif);
    if (!data) return false;
    ExifData* held = data.get();
    const ExifByteOrder order = exif_data_get_byte_order(held);
    bool changed = false;

    ExifEntry* orientation = Entry(held, EXIF_IFD_0, EXIF_TAG_ORIENTATION);
    if (edits.upright && orientation != nullptr && Number(orientation, order) != 1) {
        if (!SetNumber(orientation, order, 1)) return false;
        changed = true;
    }
    const struct {
        ExifTag tag;
        std::uint32_t value;
    } dimensions[] = {{EXIF_TAG_PIXEL_X_DIMENSION, edits.width}, {EXIF_TAG_PIXEL_Y_DIMENSION, edits.height}};
    for (const auto& dimension : dimensions) {
        ExifEntry* entry = Entry(held, EXIF_IFD_EXIF, dimension.tag);
        if (dimension.value == 0 || entry == nullptr || Number(entry, order) == dimension.value) continue;
        if (!SetNumber(entry, order, dimension.value)) return false;
        changed = true;
    }
    if (edits.resolution.known()) {
        const ExifRational x = DotsPerInchRational(edits.resolution.x);
        const ExifRational y = DotsPerInchRational(edits.resolution.y);
        ExifEntry* xEntry = Entry(held, EXIF_IFD_0, EXIF_TAG_X_RESOLUTION);
        ExifEntry* yEntry = Entry(held, EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION);
        ExifEntry* unit = Entry(held, EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT);
        const bool inInches = unit == nullptr || Number(unit, order) == kUnitInch;
        if (!inInches || !SameRational(xEntry, order, x) || !SameRational(yEntry, order, y)) {
            if (HoldsOne(xEntry, EXIF_FORMAT_RATIONAL)) exif_set_rational(xEntry->data, order, x);
            if (HoldsOne(yEntry, EXIF_FORMAT_RATIONAL)) exif_set_rational(yEntry->data, order, y);
            if (unit != nullptr && !SetNumber(unit, order, kUnitInch)) return false;
            changed = true;
        }
    }
    if (edits.dropThumbnail &&
        (held->data != nullptr || (held->ifd[EXIF_IFD_1] != nullptr && held->ifd[EXIF_IFD_1]->count != 0))) {
        std::free(held->data);
        held->data = nullptr;
        held->size = 0;
        ExifContent* thumbnailIfd = held->ifd[EXIF_IFD_1];
        while (thumbnailIfd != nullptr && thumbnailIfd->count != 0) {
            exif_content_remove_entry(thumbnailIfd, thumbnailIfd->entries[0]);
        }
        changed = true;
    }
    if (!changed) return true;

    unsigned char* saved = nullptr;
    unsigned int savedBytes = 0;
    exif_data_save_data(held, &saved, &savedBytes);
    std::unique_ptr<unsigned char, decltype(&Free)> owned(saved, Free);
    if (saved == nullptr || savedBytes <= sizeof kExifHeader ||
        std::memcmp(saved, kExifHeader, sizeof kExifHeader) != 0) {
        return false;
    }
    exif.assign(saved + sizeof kExifHeader, saved + savedBytes);
    return true;
}

std::vector<std::uint8_t> ExifForOutput(const Picture& picture) {
    std::vector<std::uint8_t> exif = picture.info.exif;
    if (exif.empty()) return exif;
    ExifEdits edits;
    edits.width = picture.Width();
    edits.height = picture.Height();
    edits.resolution = picture.info.resolution;
    if (!EditExif(exif, edits)) exif = picture.info.exif;
    return exif;
}

}  // namespace zuzuviz::codecs
