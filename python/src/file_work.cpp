// _core.FileWork: one batch worker's road from a file to its output, as
// the tool's workers go it: the picture, the file's bytes and the encoded
// output keep their buffers from file to file (no fresh pages for each
// picture), the picture is encoded where it lies, and an output that
// already holds the very bytes the work computed is taken as its own (a
// task run again after its worker was lost).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bindings.h"
#include "errors.h"
#include "files/files.h"
#include "picture_info.h"

namespace zuzuviz::python {
namespace {

namespace py = pybind11;
using codecs::Picture;
using files::Message;
using files::ToolError;

// Whether the file at `path` holds exactly `bytes`.
bool Holds(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    if (std::filesystem::file_size(path, error) != bytes.size() || error) return false;
    std::ifstream file(path, std::ios::binary);
    return file && std::equal(bytes.begin(), bytes.end(), std::istreambuf_iterator<char>(file),
                              [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

class FileWork {
  public:
    // The file's picture as a view of this work's buffer, and its info.
    // The view keeps its picture alive: a view still held when the next
    // file is read keeps the old buffer, and the next file gets a new one.
    py::tuple Read(const std::filesystem::path& file, bool reduceSixteenBit) {
        const std::string path = file.string();
        if (picture_.use_count() > 1) picture_ = std::make_shared<Picture>();
        codecs::DecodeOptions options;
        options.reduceSixteenBit = reduceSixteenBit;
        std::optional<ToolError> failed;
        {
            py::gil_scoped_release release;
            failed = files::ReadPicture(path, options, *picture_, fileBytes_);
        }
        if (failed) RaiseToolError(*failed, path + ": " + failed->reason);
        const Picture& picture = *picture_;
        const auto sample = static_cast<py::ssize_t>(picture.BytesPerSample());
        const auto channels = static_cast<py::ssize_t>(picture.Channels());
        std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(picture.Height()),
                                       static_cast<py::ssize_t>(picture.Width())};
        std::vector<py::ssize_t> strides{static_cast<py::ssize_t>(picture.Stride()), channels * sample};
        if (channels > 1) {
            shape.push_back(channels);
            strides.push_back(sample);
        }
        py::capsule owner(new std::shared_ptr<Picture>(picture_),
                          [](void* held) { delete static_cast<std::shared_ptr<Picture>*>(held); });
        const py::dtype dtype = sample == 2 ? py::dtype::of<std::uint16_t>() : py::dtype::of<std::uint8_t>();
        return py::make_tuple(py::array(dtype, shape, strides, picture_->Data(), owner), InfoToDict(picture.info));
    }

    // Writes the picture last read (rewritten in place meanwhile) to
    // `output` atomically, in the format of its name, with what `info` says.
    void Write(const std::filesystem::path& file, const py::dict& info, const files::EncoderSettings& settings,
               bool overwrite) {
        const std::string output = file.string();
        const std::optional<codecs::FileFormat> format = files::FormatOfName(output);
        if (!format) {
            const ToolError unknown = files::MakeError(Message::UnknownFormat, {output});
            RaiseToolError(unknown, unknown.reason);
        }
        codecs::PictureInfo kept = picture_->info;
        InfoFromDict(info, picture_->info);
        std::optional<ToolError> failed;
        {
            py::gil_scoped_release release;
            failed = files::EncodePicture(*picture_, *format, output, settings, encoded_);
            if (!failed) {
                const std::string_view bytes(reinterpret_cast<const char*>(encoded_.data()), encoded_.size());
                failed = files::WriteTextSafely(output, bytes, overwrite);
                if (failed && failed->message == Message::OutputExists && Holds(output, encoded_)) failed.reset();
            }
        }
        picture_->info = std::move(kept);
        if (!failed) return;
        if (failed->message == Message::OutputExists) {
            RaiseToolError(*failed, output + " exists: pass overwrite=True to replace it");
        }
        RaiseToolError(*failed, failed->reason);
    }

  private:
    std::shared_ptr<Picture> picture_ = std::make_shared<Picture>();
    codecs::ByteBuffer fileBytes_;
    std::vector<std::uint8_t> encoded_;
};

}  // namespace

void RegisterFileWork(py::module_& module) {
    py::class_<FileWork>(module, "FileWork", "One batch worker's buffers from file to file (zuzuviz.batch)")
        .def(py::init<>())
        .def("read", &FileWork::Read, py::arg("path"), py::arg("reduce_16_bit") = false,
             "(array, info) of the file: a view of this work's picture")
        .def("write", &FileWork::Write, py::arg("output"), py::arg("info"), py::arg("settings"),
             py::arg("overwrite") = false,
             "The picture last read, as rewritten, to output; an output with these very bytes is its own");
}

}  // namespace zuzuviz::python
