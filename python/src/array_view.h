// numpy arrays as the toolbox's pictures, where they lie: H x W grey, or
// H x W x 1, 3 or 4 samples of uint8 or native uint16, RGB(A) or BGR(A).
// Rows may lie anywhere (any row stride, also negative: crops and flipped
// views are used as they are); the samples of a row must be packed.
#ifndef ZUZUVIZ_PYTHON_ARRAY_VIEW_H
#define ZUZUVIZ_PYTHON_ARRAY_VIEW_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <zuzuviz/toolbox.h>

#include <cstdint>
#include <string>

namespace zuzuviz::python {

namespace py = pybind11;

enum class ChannelOrder { Rgb, Bgr };

// "rgb" or "bgr"; ValueError otherwise.
ChannelOrder ParseOrder(const std::string& order);

// A picture over an array that it keeps alive.
struct ArrayPicture {
    py::array array;  // the caller's, or a packed copy of it
    zuzuviz_image image{};
    unsigned channels = 0;  // 1, 3 or 4
    int bits = 8;
};

// For counting: an array whose rows are not packed is copied first.
ArrayPicture ReadablePicture(const py::handle& object, ChannelOrder order, const char* name);
// For rewriting where it lies: refuses read-only arrays and unpacked rows.
ArrayPicture WritablePicture(const py::handle& object, ChannelOrder order, const char* name);

// An H x W mask of bool or uint8, non-zero where pixels count; copied when
// its rows are not packed.
struct ArrayMask {
    py::array array;
    const std::uint8_t* data = nullptr;
    std::ptrdiff_t stride = 0;
};
ArrayMask MaskFor(const py::handle& object, const zuzuviz_image& image);

// "H x W x C uint8" for messages.
std::string DescribeArray(const py::array& array);
// "uint8", "float64", ">u2" (a byte order other than the machine's shown).
std::string DtypeName(const py::dtype& dtype);

}  // namespace zuzuviz::python

#endif
