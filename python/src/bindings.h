// The parts of the _core module, each registered from its own file.
#ifndef ZUZUVIZ_PYTHON_BINDINGS_H
#define ZUZUVIZ_PYTHON_BINDINGS_H

#include <pybind11/pybind11.h>

namespace zuzuviz::python {

// Options, Histogram, Curves and the calls that count, analyse and apply.
void RegisterTone(pybind11::module_& module);
// read, decode, write, encode and the batch's output plan, through the file layer.
void RegisterFiles(pybind11::module_& module);
// EncoderSettings, for write and encode.
void RegisterEncoderSettings(pybind11::module_& module);
// FileWork, a batch worker's road from file to file.
void RegisterFileWork(pybind11::module_& module);

}  // namespace zuzuviz::python

#endif
