#include "picture_info.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <turbojpeg.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "array_view.h"
#include "errors.h"
#include "files/files.h"
#include "name_tables.h"

namespace zuzuviz::python {
namespace {

namespace py = pybind11;
using codecs::FileFormat;
using codecs::PixelLayout;

// The formats by the names info["format"] gives them, one a line.
constexpr Named<FileFormat> kFormats[] = {
    {FileFormat::Bmp, "bmp"},   {FileFormat::Png, "png"}, {FileFormat::Jpeg, "jpeg"}, {FileFormat::Tiff, "tiff"},
    {FileFormat::Webp, "webp"}, {FileFormat::Gif, "gif"}, {FileFormat::Heif, "heif"}, {FileFormat::Avif, "avif"},
    {FileFormat::Jxl, "jxl"},   {FileFormat::Raw, "raw"},
};
constexpr Named<PixelLayout> kLayouts[] = {{PixelLayout::Grey, "grey"},
                                           {PixelLayout::GreyAlpha, "grey_alpha"},
                                           {PixelLayout::Palette, "palette"},
                                           {PixelLayout::Rgb, "rgb"},
                                           {PixelLayout::Rgba, "rgba"}};
constexpr Named<int> kSubsamplings[] = {{TJSAMP_444, "4:4:4"}, {TJSAMP_422, "4:2:2"}, {TJSAMP_420, "4:2:0"},
                                        {TJSAMP_GRAY, "grey"}, {TJSAMP_440, "4:4:0"}, {TJSAMP_411, "4:1:1"}};

template <typename Value, std::size_t N>
Value ValueOf(const Named<Value> (&names)[N], const py::handle& object, const char* key) {
    if (py::isinstance<py::str>(object)) {
        if (const std::optional<Value> value = ValueNamed(names, object.cast<std::string>())) return *value;
    }
    RaiseValueError(std::string("info['") + key + "']: expected one of " + QuotedNames(names) + ", got " +
                    std::string(py::repr(object)));
}

py::object BytesOrNone(const std::vector<std::uint8_t>& data) {
    if (data.empty()) return py::none();
    return py::bytes(reinterpret_cast<const char*>(data.data()), data.size());
}

std::vector<std::uint8_t> BytesOf(const py::handle& object, const char* key) {
    if (object.is_none()) return {};
    if (!py::isinstance<py::bytes>(object) && !py::isinstance<py::bytearray>(object)) {
        RaiseTypeError(std::string("info['") + key + "']: expected bytes or None");
    }
    const std::string data = py::bytes(py::reinterpret_borrow<py::object>(object));
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

std::int64_t WholeNumber(const py::handle& object, const char* key, std::int64_t low, std::int64_t high) {
    if (!py::isinstance<py::int_>(object) || py::isinstance<py::bool_>(object)) {
        RaiseTypeError(std::string("info['") + key + "']: expected a whole number");
    }
    const auto value = object.cast<std::int64_t>();
    if (value < low || value > high) {
        RaiseValueError(std::string("info['") + key + "']: expected " + std::to_string(low) + " to " +
                        std::to_string(high) + ", got " + std::to_string(value));
    }
    return value;
}

py::object PaletteArray(const std::vector<codecs::PaletteEntry>& palette) {
    if (palette.empty()) return py::none();
    py::array_t<std::uint8_t> entries({palette.size(), std::size_t{4}});
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const codecs::PaletteEntry& e = palette[i];
        std::uint8_t* row = entries.mutable_data(static_cast<py::ssize_t>(i), 0);
        row[0] = e.red;
        row[1] = e.green;
        row[2] = e.blue;
        row[3] = e.alpha;
    }
    return std::move(entries);
}

std::vector<codecs::PaletteEntry> PaletteOf(const py::handle& object) {
    if (object.is_none()) return {};
    // Wide enough to see values that would not fit in a byte.
    const auto entries = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(object);
    if (!entries) {
        PyErr_Clear();
        RaiseTypeError("info['palette']: expected an N x 3 or N x 4 array of uint8");
    }
    if (entries.ndim() != 2 || entries.shape(0) > 256 || (entries.shape(1) != 3 && entries.shape(1) != 4)) {
        RaiseValueError("info['palette']: expected N x 3 or N x 4 entries (RGB or RGBA), N up to 256, got " +
                        DescribeArray(entries));
    }
    const std::int64_t* values = entries.data();
    for (py::ssize_t i = 0; i < entries.size(); ++i) {
        if (values[i] < 0 || values[i] > 255) {
            RaiseValueError("info['palette']: entries must be 0 to 255, got " + std::to_string(values[i]));
        }
    }
    std::vector<codecs::PaletteEntry> palette(static_cast<std::size_t>(entries.shape(0)));
    for (py::ssize_t i = 0; i < entries.shape(0); ++i) {
        const std::int64_t* row = entries.data(i, 0);
        codecs::PaletteEntry& e = palette[static_cast<std::size_t>(i)];
        e.red = static_cast<std::uint8_t>(row[0]);
        e.green = static_cast<std::uint8_t>(row[1]);
        e.blue = static_cast<std::uint8_t>(row[2]);
        e.alpha = entries.shape(1) == 4 ? static_cast<std::uint8_t>(row[3]) : 255;
    }
    return palette;
}

}  // namespace

std::string FormatKey(FileFormat format) {
    if (const char* name = NameOf(kFormats, format)) return name;
    // A format of the file layer not in the table yet: its own name.
    std::string name = files::FormatName(format);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

FileFormat FormatOfKey(const py::handle& object, const char* argument) {
    if (py::isinstance<py::str>(object)) {
        const std::string name = object.cast<std::string>();
        if (const std::optional<FileFormat> format = ValueNamed(kFormats, name)) return *format;
        if (const auto format = files::FormatOfName("picture." + name)) return *format;
    }
    RaiseValueError(std::string(argument) + ": expected one of " + QuotedNames(kFormats) +
                    " (or an extension such as 'jpg'), got " + std::string(py::repr(object)));
}

py::tuple FormatKeys() { return NameTuple(kFormats); }

py::dict InfoToDict(const codecs::PictureInfo& info) {
    py::dict dict;
    dict["format"] = FormatKey(info.sourceFormat);
    dict["layout"] = NameOf(kLayouts, info.layout);
    dict["bit_depth"] = info.bitDepth;
    dict["bmp_bit_count"] = info.bmpBitCount;
    const char* subsampling = NameOf(kSubsamplings, info.jpegSubsampling);
    dict["jpeg_subsampling"] = subsampling == nullptr ? py::none() : py::object(py::str(subsampling));
    dict["tiff_compression"] = info.tiffCompression == 0 ? py::none() : py::object(py::int_(info.tiffCompression));
    dict["webp_lossless"] = info.webpLossless;
    dict["palette"] = PaletteArray(info.palette);
    dict["icc_profile"] = BytesOrNone(info.iccProfile);
    dict["icc_name"] = info.iccName;
    dict["exif"] = BytesOrNone(info.exif);
    dict["resolution"] =
        info.resolution.known() ? py::object(py::make_tuple(info.resolution.x, info.resolution.y)) : py::none();
    dict["notes"] = info.notes;
    return dict;
}

void InfoFromDict(const py::dict& dict, codecs::PictureInfo& info) {
    for (const auto& [keyObject, value] : dict) {
        const std::string key = py::str(keyObject);
        if (key == "format") {
            if (!value.is_none()) info.sourceFormat = FormatOfKey(value, "info['format']");
        } else if (key == "layout") {
            info.layout = ValueOf(kLayouts, value, "layout");
        } else if (key == "bit_depth") {
            const auto depth = WholeNumber(value, "bit_depth", 1, 16);
            if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
                RaiseValueError("info['bit_depth']: expected 1, 2, 4, 8 or 16, got " + std::to_string(depth));
            }
            info.bitDepth = static_cast<std::uint8_t>(depth);
        } else if (key == "bmp_bit_count") {
            info.bmpBitCount = static_cast<std::uint16_t>(WholeNumber(value, "bmp_bit_count", 0, 32));
        } else if (key == "jpeg_subsampling") {
            info.jpegSubsampling = value.is_none() ? -1 : ValueOf(kSubsamplings, value, "jpeg_subsampling");
        } else if (key == "tiff_compression") {
            info.tiffCompression =
                value.is_none() ? 0 : static_cast<std::uint16_t>(WholeNumber(value, "tiff_compression", 1, 65535));
        } else if (key == "webp_lossless") {
            if (!py::isinstance<py::bool_>(value)) RaiseTypeError("info['webp_lossless']: expected True or False");
            info.webpLossless = value.cast<bool>();
        } else if (key == "palette") {
            info.palette = PaletteOf(value);
        } else if (key == "icc_profile") {
            info.iccProfile = BytesOf(value, "icc_profile");
        } else if (key == "icc_name") {
            if (!py::isinstance<py::str>(value)) RaiseTypeError("info['icc_name']: expected a str");
            info.iccName = value.cast<std::string>();
        } else if (key == "exif") {
            info.exif = BytesOf(value, "exif");
        } else if (key == "resolution") {
            if (value.is_none()) {
                info.resolution = codecs::Resolution();
                continue;
            }
            if (!py::isinstance<py::sequence>(value) || py::len(value) != 2) {
                RaiseTypeError("info['resolution']: expected (x, y) pixels per metre, or None");
            }
            const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
            info.resolution.x = static_cast<std::uint32_t>(WholeNumber(pair[0], "resolution", 0, UINT32_MAX));
            info.resolution.y = static_cast<std::uint32_t>(WholeNumber(pair[1], "resolution", 0, UINT32_MAX));
        } else if (key == "notes") {
            // What the decoder said on reading; nothing to write.
        } else {
            RaiseValueError("info: unknown key '" + key +
                            "' (known: format, layout, bit_depth, bmp_bit_count, jpeg_subsampling, "
                            "tiff_compression, webp_lossless, palette, icc_profile, icc_name, exif, resolution, "
                            "notes)");
        }
    }
}

}  // namespace zuzuviz::python
