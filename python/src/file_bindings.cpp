// read, write and the output plan of a batch, through the file layer the
// tool uses: the same format sniffing, refusals, messages and safe writes
// as `zuzuviz`, with the GIL released while files are decoded and encoded.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "array_view.h"
#include "bindings.h"
#include "errors.h"
#include "files/files.h"
#include "picture_info.h"

namespace zuzuviz::python {
namespace {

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

py::tuple Read(const std::filesystem::path& file, bool reduceSixteenBit) {
    const std::string path = file.string();
    codecs::DecodeOptions options;
    options.reduceSixteenBit = reduceSixteenBit;
    auto picture = std::make_unique<Picture>();
    std::optional<ToolError> failed;
    {
        py::gil_scoped_release release;
        failed = files::ReadPicture(path, options, *picture);
    }
    if (failed) RaiseToolError(*failed, path + ": " + failed->reason);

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
    // The array takes over the decoded samples: no copy.
    std::uint8_t* data = picture->Data();
    py::capsule owner(picture.release(), [](void* held) { delete static_cast<Picture*>(held); });
    py::array array(dtype, shape, strides, data, owner);
    return py::make_tuple(array, info);
}

// The array's samples in a picture of their own: the encoders take one.
void CopyIntoPicture(const py::array& array, Picture& picture) {
    const int number = array.dtype().num();
    const bool eight = number == py::dtype::of<std::uint8_t>().num();
    if (!eight && number != py::dtype::of<std::uint16_t>().num()) {
        RaiseTypeError("array: expected uint8 or uint16 samples, got " + DtypeName(array.dtype()));
    }
    const bool shaped = array.ndim() == 2 || (array.ndim() == 3 && array.shape(2) >= 1 && array.shape(2) <= 4);
    if (!shaped || array.shape(0) == 0 || array.shape(1) == 0) {
        RaiseValueError("array: expected H x W or H x W x 1 to 4 samples, got " + DescribeArray(array));
    }
    const auto channels = static_cast<unsigned>(array.ndim() == 3 ? array.shape(2) : 1);
    if (array.shape(0) > INT32_MAX || array.shape(1) > INT32_MAX) {
        RaiseValueError("array: too large to write, " + DescribeArray(array));
    }
    const codecs::DecodeResult made =
        picture.Allocate(static_cast<std::uint32_t>(array.shape(1)), static_cast<std::uint32_t>(array.shape(0)),
                         channels, eight ? 8u : 16u);
    if (made.status == codecs::DecodeStatus::OutOfMemory) throw std::bad_alloc();
    if (!made.ok()) RaiseValueError("array: too large to write: " + made.detail);
    const py::array packed = py::array::ensure(array, py::array::c_style);
    if (!packed) throw py::error_already_set();
    std::memcpy(picture.Data(), packed.data(), picture.ByteCount());
}

void Write(const std::filesystem::path& file, const py::array& array, const py::object& infoObject, bool overwrite,
           int quality, const std::string& subsampling, int compression) {
    const std::string path = file.string();
    Picture picture;
    CopyIntoPicture(array, picture);
    const std::optional<codecs::FileFormat> format = files::FormatOfName(path);
    if (!format) {
        const ToolError unknown = files::MakeError(Message::UnknownFormat, {path});
        RaiseToolError(unknown, unknown.reason);
    }
    picture.info.sourceFormat = *format;
    const unsigned channels = picture.Channels();
    picture.info.layout = channels == 1   ? codecs::PixelLayout::Grey
                          : channels == 2 ? codecs::PixelLayout::GreyAlpha
                          : channels == 3 ? codecs::PixelLayout::Rgb
                                          : codecs::PixelLayout::Rgba;
    picture.info.bitDepth = static_cast<std::uint8_t>(picture.BitsPerSample());
    if (!infoObject.is_none()) {
        if (!py::isinstance<py::dict>(infoObject)) RaiseTypeError("info: expected a dict, as read() gives");
        InfoFromDict(py::reinterpret_borrow<py::dict>(infoObject), picture.info);
    }

    files::EncoderSettings settings;
    if (quality != 0 && (quality < 1 || quality > 100)) {
        RaiseValueError("quality: expected 1 to 100, got " + std::to_string(quality));
    }
    settings.jpegQuality = quality;
    if (compression < -1 || compression > 9) {
        RaiseValueError("compression: expected a zlib level 0 to 9, got " + std::to_string(compression));
    }
    settings.pngLevel = compression;
    if (subsampling == "4:4:4") {
        settings.jpegSubsampling = codecs::JpegSubsampling::Yuv444;
    } else if (subsampling == "4:2:2") {
        settings.jpegSubsampling = codecs::JpegSubsampling::Yuv422;
    } else if (subsampling == "4:2:0") {
        settings.jpegSubsampling = codecs::JpegSubsampling::Yuv420;
    } else if (!subsampling.empty()) {
        RaiseValueError("subsampling: expected '4:4:4', '4:2:2' or '4:2:0', got '" + subsampling + "'");
    }

    std::optional<ToolError> failed;
    {
        py::gil_scoped_release release;
        failed = files::WriteSafely(path, overwrite, [&](const std::string& temporary) {
            return files::WritePicture(picture, *format, temporary, path, settings);
        });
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
    module.def("read", &Read, py::arg("path"), py::arg("reduce_16_bit") = false);
    module.def("write", &Write, py::arg("path"), py::arg("array"), py::arg("info") = py::none(),
               py::arg("overwrite") = false, py::arg("quality") = 0, py::arg("subsampling") = "",
               py::arg("compression") = -1);
    module.def("plan_outputs", &PlanOutputs, py::arg("inputs"), py::arg("out_dir"), py::arg("format") = "",
               py::arg("overwrite") = false);
    module.def("create_folder", &CreateFolder, py::arg("folder"));
}

}  // namespace zuzuviz::python
