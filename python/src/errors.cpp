#include "errors.h"

#include <pybind11/pybind11.h>

namespace zuzuviz::python {
namespace {

namespace py = pybind11;

// The message alone is the exception's text, as the tool prints it
// ("FILE: reason"): an OSError given a filename would print its own form.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

// The argument a status of the toolbox's checks is about, for messages
// that come without a context.
const char* ArgumentOf(zuzuviz_status status) {
    switch (status) {
        case ZUZUVIZ_ERR_CLIP:
            return "clip";
        case ZUZUVIZ_ERR_OUTPUT_LEVELS:
            return "output_levels";
        case ZUZUVIZ_ERR_GAMMA:
            return "gamma";
        case ZUZUVIZ_ERR_MIDTONE:
            return "midtone";
        case ZUZUVIZ_ERR_STRENGTH:
            return "strength";
        case ZUZUVIZ_ERR_REGION:
            return "region";
        case ZUZUVIZ_ERR_MASK:
            return "mask";
        case ZUZUVIZ_ERR_THREADS:
            return "threads";
        case ZUZUVIZ_ERR_LEVELS:
            return "levels";
        default:
            return nullptr;
    }
}

std::string Joined(const std::string& context, zuzuviz_status status) {
    const char* text = zuzuviz_status_text(status);
    if (!context.empty()) return context + ": " + text;
    const char* argument = ArgumentOf(status);
    return argument == nullptr ? std::string(text) : std::string(argument) + ": " + text;
}

}  // namespace

void RaiseValueError(const std::string& message) { Raise(PyExc_ValueError, message); }
void RaiseTypeError(const std::string& message) { Raise(PyExc_TypeError, message); }

void RaiseStatus(zuzuviz_status status, const std::string& context) {
    const std::string message = Joined(context, status);
    switch (status) {
        case ZUZUVIZ_ERR_OUT_OF_MEMORY:
            Raise(PyExc_MemoryError, message);
        case ZUZUVIZ_ERR_IO:
            Raise(PyExc_OSError, message);
        case ZUZUVIZ_ERR_INTERNAL:
        case ZUZUVIZ_ERR_NULL_ARGUMENT:
        case ZUZUVIZ_ERR_BUFFER_TOO_SMALL:
            Raise(PyExc_RuntimeError, message);
        default:
            Raise(PyExc_ValueError, message);
    }
}

void RaiseCurveFileError(zuzuviz_status status, const zuzuviz_file_error& error, const std::string& path) {
    std::string message = path + ": " + zuzuviz_status_text(status);
    if (error.line > 0) message += ", line " + std::to_string(error.line);
    if (error.message[0] != '\0') message += ": " + std::string(error.message);
    switch (status) {
        case ZUZUVIZ_ERR_CURVE_FILE:
            Raise(PyExc_ValueError, message);
        case ZUZUVIZ_ERR_IO:
            Raise(PyExc_OSError, message);
        default:
            RaiseStatus(status, path);
    }
}

void RaiseToolError(const files::ToolError& error, const std::string& message) {
    using files::Message;
    switch (error.message) {
        case Message::MissingFile:
        case Message::NoFolder:
            Raise(PyExc_FileNotFoundError, message);
        case Message::OutputExists:
            Raise(PyExc_FileExistsError, message);
        case Message::NotAFile:
        case Message::Unreadable:
        case Message::WriteFailed:
        case Message::DiskFull:
        case Message::QuotaExceeded:
        case Message::FolderNotCreated:
            Raise(PyExc_OSError, message);
        case Message::Interrupted:
            Raise(PyExc_KeyboardInterrupt, message);
        case Message::OutOfMemory:
            Raise(PyExc_MemoryError, message);
        default:
            Raise(PyExc_ValueError, message);
    }
}

}  // namespace zuzuviz::python
