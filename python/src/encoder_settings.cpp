// _core.EncoderSettings: the file layer's encoder settings, each field under
// the keyword write() and encode() give it, checked as it is set.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>

#include "bindings.h"
#include "errors.h"
#include "files/files.h"
#include "name_tables.h"

namespace zuzuviz::python {
namespace {

namespace py = pybind11;
using codecs::JpegSubsampling;
using codecs::TiffCompression;

// The default of each is None: the encoder's own choice (or the source's).
constexpr Named<JpegSubsampling> kSubsamplings[] = {
    {JpegSubsampling::Yuv444, "4:4:4"}, {JpegSubsampling::Yuv422, "4:2:2"}, {JpegSubsampling::Yuv420, "4:2:0"}};
constexpr Named<TiffCompression> kCompressions[] = {{TiffCompression::None, "none"},
                                                    {TiffCompression::Lzw, "lzw"},
                                                    {TiffCompression::Deflate, "deflate"},
                                                    {TiffCompression::PackBits, "packbits"}};

template <typename Value, std::size_t N>
Value ValueOf(const Named<Value> (&names)[N], const std::optional<std::string>& name, Value unset,
              const char* keyword) {
    if (!name) return unset;
    if (const std::optional<Value> value = ValueNamed(names, *name)) return *value;
    RaiseValueError(std::string(keyword) + ": expected " + QuotedNames(names) + " or None, got '" + *name + "'");
}

// The value's name, or None.
template <typename Value, std::size_t N>
std::optional<std::string> OptionalName(const Named<Value> (&names)[N], Value value) {
    const char* name = NameOf(names, value);
    if (name == nullptr) return std::nullopt;
    return std::string(name);
}

int InRange(const std::optional<int>& value, int low, int high, int unset, const char* keyword) {
    if (!value) return unset;
    if (*value < low || *value > high) {
        RaiseValueError(std::string(keyword) + ": expected " + std::to_string(low) + " to " + std::to_string(high) +
                        " or None, got " + std::to_string(*value));
    }
    return *value;
}

std::optional<int> Unless(int value, int unset) {
    if (value == unset) return std::nullopt;
    return value;
}

}  // namespace

void RegisterEncoderSettings(py::module_& module) {
    using Settings = files::EncoderSettings;
    py::class_<Settings>(module, "EncoderSettings",
                         "How write() and encode() encode: None leaves a choice to the "
                         "encoder, or to the source the info came from")
        .def(py::init<>())
        .def_property(
            "quality", [](const Settings& s) { return Unless(s.jpegQuality, 0); },
            [](Settings& s, std::optional<int> q) { s.jpegQuality = InRange(q, 1, 100, 0, "quality"); },
            "JPEG quality, and that of lossy WebP, HEIF, AVIF and JPEG XL, 1 to 100")
        .def_property(
            "subsampling", [](const Settings& s) { return OptionalName(kSubsamplings, s.jpegSubsampling); },
            [](Settings& s, std::optional<std::string> name) {
                s.jpegSubsampling = ValueOf(kSubsamplings, name, JpegSubsampling::Default, "subsampling");
            },
            "JPEG chroma subsampling")
        .def_property(
            "compress_level", [](const Settings& s) { return Unless(s.pngLevel, -1); },
            [](Settings& s, std::optional<int> level) { s.pngLevel = InRange(level, 0, 9, -1, "compress_level"); },
            "PNG zlib level, 0 to 9")
        .def_property(
            "compression", [](const Settings& s) { return OptionalName(kCompressions, s.tiffCompression); },
            [](Settings& s, std::optional<std::string> name) {
                s.tiffCompression = ValueOf(kCompressions, name, TiffCompression::Default, "compression");
            },
            "TIFF compression")
        .def_readwrite("lossless", &Settings::lossless, "WebP, HEIF, AVIF and JPEG XL written losslessly");
    module.attr("SUBSAMPLINGS") = NameTuple(kSubsamplings);
    module.attr("TIFF_COMPRESSIONS") = NameTuple(kCompressions);
}

}  // namespace zuzuviz::python
