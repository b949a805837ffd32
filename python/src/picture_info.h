// What a file said about its picture (codecs::PictureInfo) as a dict, and
// back, so that write() can keep the layout, profile and metadata that
// read() found.
#ifndef ZUZUVIZ_PYTHON_PICTURE_INFO_H
#define ZUZUVIZ_PYTHON_PICTURE_INFO_H

#include <pybind11/pybind11.h>

#include <string>

#include "codecs/picture.h"

namespace zuzuviz::python {

// Keys: format, layout, bit_depth, bmp_bit_count, jpeg_subsampling,
// tiff_compression, webp_lossless, palette, icc_profile, icc_name, exif,
// resolution, notes.
pybind11::dict InfoToDict(const codecs::PictureInfo& info);

// Fills `info` from the keys present (each checked; an unknown key is a
// ValueError), leaving the others as they are.
void InfoFromDict(const pybind11::dict& dict, codecs::PictureInfo& info);

// A format's name as info["format"] and encode() spell it: "bmp", "png",
// "jpeg", "tiff", "webp".
std::string FormatKey(codecs::FileFormat format);
// The format a name or one of the format's extensions ("jpg", "tif")
// names; a ValueError naming `argument` otherwise.
codecs::FileFormat FormatOfKey(const pybind11::handle& name, const char* argument);
// Every format's name.
pybind11::tuple FormatKeys();

}  // namespace zuzuviz::python

#endif
