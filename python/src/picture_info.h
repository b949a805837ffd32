// What a file said about its picture (codecs::PictureInfo) as a dict, and
// back, so that write() can keep the layout, profile and metadata that
// read() found.
#ifndef ZUZUVIZ_PYTHON_PICTURE_INFO_H
#define ZUZUVIZ_PYTHON_PICTURE_INFO_H

#include <pybind11/pybind11.h>

#include "codecs/picture.h"

namespace zuzuviz::python {

// Keys: format, layout, bit_depth, bmp_bit_count, jpeg_subsampling,
// palette, icc_profile, icc_name, exif, resolution, notes.
pybind11::dict InfoToDict(const codecs::PictureInfo& info);

// Fills `info` from the keys present (each checked; an unknown key is a
// ValueError), leaving the others as they are.
void InfoFromDict(const pybind11::dict& dict, codecs::PictureInfo& info);

}  // namespace zuzuviz::python

#endif
