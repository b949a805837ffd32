#include "codecs/exif_shot.h"

#include <libexif/exif-data.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zuzuviz::codecs {
namespace {

constexpr unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr ExifByteOrder kOrder = EXIF_BYTE_ORDER_INTEL;

struct DataUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// A new entry of `components` values of `format` in `ifd`; null when
// memory runs out.
ExifEntry* AddEntry(ExifData* data, ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned long components) {
    ExifEntry* entry = exif_entry_new();
    if (entry == nullptr) return nullptr;
    const unsigned size = exif_format_get_size(format) * static_cast<unsigned>(components);
    entry->data = static_cast<unsigned char*>(std::calloc(size, 1));
    if (entry->data == nullptr) {
        exif_entry_unref(entry);
        return nullptr;
    }
    entry->tag = tag;
    entry->format = format;
    entry->components = components;
    entry->size = size;
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_unref(entry);  // the content holds its own reference
    return entry;
}

bool AddText(ExifData* data, ExifIfd ifd, ExifTag tag, const std::string& text) {
    if (text.empty()) return true;
    ExifEntry* entry = AddEntry(data, ifd, tag, EXIF_FORMAT_ASCII, text.size() + 1);
    if (entry == nullptr) return false;
    std::memcpy(entry->data, text.c_str(), text.size() + 1);
    return true;
}

bool AddShort(ExifData* data, ExifIfd ifd, ExifTag tag, std::uint16_t value) {
    ExifEntry* entry = AddEntry(data, ifd, tag, EXIF_FORMAT_SHORT, 1);
    if (entry == nullptr) return false;
    exif_set_short(entry->data, kOrder, value);
    return true;
}

// A positive value as a rational of a fixed denominator, or 1 / n for
// exposures shorter than a second.
bool AddRational(ExifData* data, ExifIfd ifd, ExifTag tag, float value, bool reciprocal = false) {
    if (!(value > 0) || value > 1e6f) return true;
    ExifRational rational{static_cast<ExifLong>(std::lround(value * 1000)), 1000};
    if (reciprocal && value < 1) rational = ExifRational{1, static_cast<ExifLong>(std::lround(1 / value))};
    ExifEntry* entry = AddEntry(data, ifd, tag, EXIF_FORMAT_RATIONAL, 1);
    if (entry == nullptr) return false;
    exif_set_rational(entry->data, kOrder, rational);
    return true;
}

std::string DateTime(std::time_t taken) {
    if (taken <= 0) return std::string();
    std::tm parts{};
    if (gmtime_r(&taken, &parts) == nullptr) return std::string();
    char text[20];
    if (std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &parts) != 19) return std::string();
    return text;
}

}  // namespace

std::vector<std::uint8_t> ExifOfShot(const ShotDescription& shot) {
    std::unique_ptr<ExifData, DataUnref> data(exif_data_new());
    if (!data) return {};
    exif_data_set_byte_order(data.get(), kOrder);
    exif_data_set_data_type(data.get(), EXIF_DATA_TYPE_COMPRESSED);
    ExifData* d = data.get();
    const std::string taken = DateTime(shot.taken);
    // LibRaw reads the camera's clock as if it were UTC, so UTC gives it back.
    bool ok = AddText(d, EXIF_IFD_0, EXIF_TAG_MAKE, shot.make) && AddText(d, EXIF_IFD_0, EXIF_TAG_MODEL, shot.model) &&
              AddShort(d, EXIF_IFD_0, EXIF_TAG_ORIENTATION, 1) &&
              AddText(d, EXIF_IFD_0, EXIF_TAG_ARTIST, shot.artist) &&
              AddText(d, EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, shot.description) &&
              AddRational(d, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, shot.exposureSeconds, true) &&
              AddRational(d, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, shot.fNumber) &&
              AddRational(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, shot.focalLengthMm) &&
              AddText(d, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, taken) &&
              AddText(d, EXIF_IFD_EXIF, static_cast<ExifTag>(0xA434), shot.lens);  // LensModel
    if (ok && shot.isoSpeed >= 1 && shot.isoSpeed <= 65535) {
        ok = AddShort(d, EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS,
                      static_cast<std::uint16_t>(std::lround(shot.isoSpeed)));
    }
    if (!ok) return {};
    unsigned char* saved = nullptr;
    unsigned int bytes = 0;
    exif_data_save_data(d, &saved, &bytes);
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(saved, std::free);
    if (saved == nullptr || bytes <= sizeof kExifHeader || std::memcmp(saved, kExifHeader, sizeof kExifHeader) != 0) {
        return {};
    }
    return std::vector<std::uint8_t>(saved + sizeof kExifHeader, saved + bytes);
}

}  // namespace zuzuviz::codecs
