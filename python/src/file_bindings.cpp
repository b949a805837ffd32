// Pictures read from files or from bytes in memory, and written to files or
// encoded into bytes, through the file layer the tool uses: the same format
// sniffing, refusals, messages, encoders and safe writes as `zuzuviz`, with
// the GIL released while pictures are decoded and encoded; and the output
// plan of a batch.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "array_view.h"
#include "bindings.h"
#include "errors.h"
#include "files/files.h"
#include "picture_info.h"

namespace zuzuviz::python {
namespace {

using codecs::FileFormat;
using codecs::Picture;
using files::Message;
using files::ToolError;

// The tool's reason, with the advice that names one of its flags put as
// this package's argument.
std::string Reason(const ToolError& error, const std::string& target) {
    if (error.message == Message::OutputExists) return target + " exists: pass overwrite=True to replace it";
    if (error.message == Message::OutputIsInput) return target + " is the input: write it elsewhere";
    return error.reason;
}

// The decoded picture as (array, info); the array takes over its samples.
py::tuple PictureAsArray(std::unique_ptr<Picture> picture) {
    py::dict info = InfoToDict(picture->info);
    const auto height = static_cast<py::ssize_t>(picture->Height());
    const auto width = static_cast<py::ssize_t>(picture->Width());
    const auto channels = static_cast<py::ssize_t>(picture->Channels());
    const auto sample = static_cast<py::ssize_t>(picture->BytesPerSample());
    std::vector<py::ssize_t> shape{height, width};
    std::vector<py::ssize_t> strides{static_cast<py::ssize_t>(picture->Stride()), channels * sample};
    if (channels > 1) {
        shape.push_back(channels);
        strides.push_back(sample);
    }
    const py::dtype dtype = sample == 2 ? py::dtype::of<std::uint16_t>() : py::dtype::of<std::uint8_t>();
    std::uint8_t* data = picture->Data();
    py::capsule owner(picture.release(), [](void* held) { delete static_cast<Picture*>(held); });
    py::array array(dtype, shape, strides, data, owner);
    return py::make_tuple(array, info);
}

codecs::DecodeOptions DecodeOptionsOf(bool reduceSixteenBit) {
    codecs::DecodeOptions options;
    options.reduceSixteenBit = reduceSixteenBit;
    return options;
}

py::tuple Read(const std::filesystem::path& file, bool reduceSixteenBit) {
    const std::string path = file.string();
    auto picture = std::make_unique<Picture>();
    std::optional<ToolError> failed;
    {
        py::gil_scoped_release release;
        failed = files::ReadPicture(path, DecodeOptionsOf(reduceSixteenBit), *picture);
    }
    if (failed) RaiseToolError(*failed, path + ": " + failed->reason);
    return PictureAsArray(std::move(picture));
}

// The bytes of an object that offers them in one block (bytes, bytearray,
// memoryview, a numpy array), held while they are read.
class HeldBytes {
  public:
    explicit HeldBytes(const py::object& object) {
        if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) {
            PyErr_Clear();
            RaiseTypeError("source: expected a path, bytes, bytearray, memoryview or a binary file object, got " +
                           object.get_type().attr("__name__").cast<std::string>() +
                           " (a memoryview must be contiguous)");
        }
    }
    ~HeldBytes() { PyBuffer_Release(&view_); }
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;

    bool ReadOnly() const { return view_.readonly != 0; }
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(view_.buf); }
    std::size_t size() const { return static_cast<std::size_t>(view_.len); }

  private:
    Py_buffer view_{};
};

py::tuple Decode(const py::object& source, const std::string& name, bool reduceSixteenBit) {
    const HeldBytes held(source);
    // Bytes that may change while the GIL is released (a bytearray another
    // thread writes) are decoded from a copy, so the decoder sees one file.
    std::vector<std::uint8_t> copy;
    if (!held.ReadOnly()) copy.assign(held.data(), held.data() + held.size());
    const std::uint8_t* bytes = held.ReadOnly() ? held.data() : copy.data();
    auto picture = std::make_unique<Picture>();
    std::optional<ToolError> failed;
    {
        py::gil_scoped_release release;
        failed = files::DecodePicture(bytes, held.size(), DecodeOptionsOf(reduceSixteenBit), *picture);
    }
    if (failed) RaiseToolError(*failed, name + ": " + failed->reason);
    return PictureAsArray(std::move(picture));
}

// The array's samples in a picture of their own, with what `info` (a dict
// from read(), or None) says about the file they came from: the encoders
// take a picture.
void PictureOfArray(const py::array& array, const py::object& infoObject, FileFormat format, Picture& picture) {
    const int number = array.dtype().num();
    const bool eight = number == py::dtype::of<std::uint8_t>().num();
    if (!eight && number != py::dtype::of<std::uint16_t>().num()) {
        RaiseTypeError("a: expected uint8 or uint16 samples, got " + DtypeName(array.dtype()));
    }
    const bool shaped = array.ndim() == 2 || (array.ndim() == 3 && array.shape(2) >= 1 && array.shape(2) <= 4);
    if (!shaped || array.shape(0) == 0 || array.shape(1) == 0) {
        RaiseValueError("a: expected H x W or H x W x 1 to 4 samples, at least 1 x 1, got " + DescribeArray(array));
    }
    const auto channels = static_cast<unsigned>(array.ndim() == 3 ? array.shape(2) : 1);
    if (array.shape(0) > INT32_MAX || array.shape(1) > INT32_MAX) {
        RaiseValueError("a: too large to write, " + DescribeArray(array));
    }
    const codecs::DecodeResult made =
        picture.Allocate(static_cast<std::uint32_t>(array.shape(1)), static_cast<std::uint32_t>(array.shape(0)),
                         channels, eight ? 8u : 16u);
    if (made.status == codecs::DecodeStatus::OutOfMemory) throw std::bad_alloc();
    if (!made.ok()) RaiseValueError("a: too large to write: " + made.detail);
    const py::array packed = py::array::ensure(array, py::array::c_style);
    if (!packed) throw py::error_already_set();
    std::memcpy(picture.Data(), packed.data(), picture.ByteCount());

    picture.info.sourceFormat = format;
    picture.info.layout = channels == 1   ? codecs::PixelLayout::Grey
                          : channels == 2 ? codecs::PixelLayout::GreyAlpha
                          : channels == 3 ? codecs::PixelLayout::Rgb
                                          : codecs::PixelLayout::Rgba;
    picture.info.bitDepth = static_cast<std::uint8_t>(picture.BitsPerSample());
    if (!infoObject.is_none()) {
        if (!py::isinstance<py::dict>(infoObject)) RaiseTypeError("info: expected a dict, as read() gives, or None");
        InfoFromDict(py::reinterpret_borrow<py::dict>(infoObject), picture.info);
    }
}

// The format a file is written in: its name's, else info's (a name such
// as "scan.out" with the info of a PNG gives a PNG).
FileFormat FormatToWrite(const std::string& path, const py::object& infoObject) {
    if (const std::optional<FileFormat> named = files::FormatOfName(path)) return *named;
    if (py::isinstance<py::dict>(infoObject)) {
        const py::dict info = py::reinterpret_borrow<py::dict>(infoObject);
        if (info.contains("format") && !info["format"].is_none()) return FormatOfKey(info["format"], "info['format']");
    }
    const ToolError unknown = files::MakeError(Message::UnknownFormat, {path});
    RaiseToolError(unknown, unknown.reason);
}

void Write(const std::filesystem::path& file, const py::array& array, const py::object& infoObject, bool overwrite,
           const files::EncoderSettings& settings) {
    const std::string path = file.string();
    const FileFormat format = FormatToWrite(path, infoObject);
    Picture picture;
    PictureOfArray(array, infoObject, format, picture);
    std::optional<ToolError> failed;
    {
        py::gil_scoped_release release;
        failed = files::WriteSafely(path, overwrite, [&](const std::string& temporary) {
            return files::WritePicture(picture, format, temporary, path, settings);
        });
    }
    if (failed) RaiseToolError(*failed, Reason(*failed, path));
}

py::bytes Encode(const py::array& array, const py::object& formatObject, const py::object& infoObject,
                 const files::EncoderSettings& settings) {
    const FileFormat format = FormatOfKey(formatObject, "format");
    Picture picture;
    PictureOfArray(array, infoObject, format, picture);
    std::vector<std::uint8_t> bytes;
    std::optional<ToolError> failed;
    {
        py::gil_scoped_release release;
        failed = files::EncodePicture(picture, format, "the picture", settings, bytes);
    }
    if (failed) RaiseToolError(*failed, failed->reason);
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Bytes already encoded, written as write() writes a file.
void WriteFile(const std::filesystem::path& file, const py::bytes& data, bool overwrite) {
    const std::string path = file.string();
    const std::string_view bytes = data;
    std::optional<ToolError> failed;
    {
        py::gil_scoped_release release;
        failed = files::WriteTextSafely(path, bytes, overwrite);
    }
    if (failed) RaiseToolError(*failed, Reason(*failed, path));
}

// Where each input of a batch goes in `outDir`, and why it cannot, as the
// tool plans it: (target, None) or (target, reason).
std::vector<std::pair<std::string, std::optional<std::string>>> PlanOutputs(const std::vector<std::string>& inputs,
                                                                            const std::string& outDir,
                                                                            const std::string& format, bool overwrite) {
    files::OutputOptions settings;
    settings.inputs = inputs;
    settings.outDir = outDir;
    settings.format = format;
    settings.force = overwrite;
    std::vector<files::OutputTarget> targets;
    if (const std::optional<std::string> usage = files::PlanOutputs(settings, targets)) RaiseValueError(*usage);
    std::vector<std::pair<std::string, std::optional<std::string>>> plan;
    for (const files::OutputTarget& target : targets) {
        std::optional<std::string> reason;
        if (target.error) reason = Reason(*target.error, target.path);
        plan.emplace_back(target.path, reason);
    }
    return plan;
}

void CreateFolder(const std::filesystem::path& path) {
    const std::string folder = path.string();
    std::optional<ToolError> failed;
    {
        py::gil_scoped_release release;
        failed = files::CreateFolder(folder);
    }
    if (failed) RaiseToolError(*failed, folder + ": " + failed->reason);
}

}  // namespace

void RegisterFiles(py::module_& module) {
    RegisterEncoderSettings(module);
    module.attr("FORMATS") = FormatKeys();
    module.def("read", &Read, py::arg("path"), py::arg("reduce_16_bit") = false);
    module.def("decode", &Decode, py::arg("data"), py::arg("name"), py::arg("reduce_16_bit") = false);
    module.def("write", &Write, py::arg("path"), py::arg("array"), py::arg("info"), py::arg("overwrite"),
               py::arg("settings"));
    module.def("encode", &Encode, py::arg("array"), py::arg("format"), py::arg("info"), py::arg("settings"));
    module.def("write_file", &WriteFile, py::arg("path"), py::arg("data"), py::arg("overwrite"));
    module.def("plan_outputs", &PlanOutputs, py::arg("inputs"), py::arg("out_dir"), py::arg("format") = "",
               py::arg("overwrite") = false);
    module.def("create_folder", &CreateFolder, py::arg("folder"));
}

}  // namespace zuzuviz::python
