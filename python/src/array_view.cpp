#include "array_view.h"

#include "errors.h"

namespace zuzuviz::python {
namespace {

constexpr const char* kExpected = "an H x W (grey), H x W x 3 (RGB) or H x W x 4 (RGBA) array of uint8 or uint16";

bool NativeByteOrder(const py::dtype& dtype) {
    const char order = dtype.byteorder();
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    constexpr char kNative = '>';
#else
    constexpr char kNative = '<';
#endif
    return order == '=' || order == '|' || order == kNative;
}

py::array AsArray(const py::handle& object, const char* name) {
    if (!py::isinstance<py::array>(object)) {
        RaiseTypeError(std::string(name) + ": expected a numpy array (" + kExpected + "), got " +
                       object.get_type().attr("__name__").cast<std::string>());
    }
    return py::reinterpret_borrow<py::array>(object);
}

int SampleBits(const py::array& array, const char* name) {
    const py::dtype dtype = array.dtype();
    const int number = dtype.num();
    if (number == py::dtype::of<std::uint8_t>().num()) return 8;
    if (number == py::dtype::of<std::uint16_t>().num()) {
        if (!NativeByteOrder(dtype)) {
            RaiseTypeError(std::string(name) +
                           ": uint16 samples must be in the machine's byte order "
                           "(convert with a.astype(numpy.uint16))");
        }
        return 16;
    }
    RaiseTypeError(std::string(name) + ": expected uint8 or uint16 samples, got " + DtypeName(dtype));
}

unsigned ChannelsOf(const py::array& array, const char* name) {
    if (array.ndim() == 2) return 1;
    if (array.ndim() == 3) {
        const py::ssize_t channels = array.shape(2);
        if (channels == 1 || channels == 3 || channels == 4) return static_cast<unsigned>(channels);
        if (channels == 2) {
            RaiseValueError(std::string(name) +
                            ": grey + alpha (H x W x 2) arrays cannot be "
                            "worked on; take the grey plane, a[..., 0], and keep the alpha aside");
        }
    }
    RaiseValueError(std::string(name) + ": expected " + kExpected + ", got " + DescribeArray(array));
}

zuzuviz_layout LayoutOf(unsigned channels, int bits, ChannelOrder order) {
    const bool rgb = order == ChannelOrder::Rgb;
    if (bits == 8) {
        switch (channels) {
            case 1:
                return ZUZUVIZ_GREY8;
            case 3:
                return rgb ? ZUZUVIZ_RGB8 : ZUZUVIZ_BGR8;
            default:
                return rgb ? ZUZUVIZ_RGBA8 : ZUZUVIZ_BGRA8;
        }
    }
    switch (channels) {
        case 1:
            return ZUZUVIZ_GREY16;
        case 3:
            return rgb ? ZUZUVIZ_RGB16 : ZUZUVIZ_BGR16;
        default:
            return rgb ? ZUZUVIZ_RGBA16 : ZUZUVIZ_BGRA16;
    }
}

// The samples of each row follow one another without gaps.
bool RowsPacked(const py::array& array, unsigned channels) {
    const py::ssize_t item = array.itemsize();
    if (array.ndim() == 2) return array.shape(1) == 1 || array.strides(1) == item;
    const bool samplesPacked = array.shape(2) == 1 || array.strides(2) == item;
    const bool pixelsPacked = array.shape(1) == 1 || array.strides(1) == item * channels;
    return samplesPacked && pixelsPacked;
}

// Rows that overlap, as in a broadcast array whose rows are all one.
bool RowsOverlap(const py::array& array, py::ssize_t rowBytes) {
    if (array.ndim() < 2 || array.shape(0) < 2) return false;
    const py::ssize_t stride = array.strides(0);
    return (stride < 0 ? -stride : stride) < rowBytes;
}

py::array PackedCopy(const py::array& array) {
    py::array copy = py::array::ensure(array, py::array::c_style | py::array::forcecast);
    if (!copy) throw py::error_already_set();
    return copy;
}

int32_t Side(py::ssize_t extent, const char* name, const py::array& array) {
    if (extent <= 0 || extent > INT32_MAX) {
        RaiseValueError(std::string(name) + ": expected a picture with rows and columns (at most " +
                        std::to_string(INT32_MAX) + " a side), got " + DescribeArray(array));
    }
    return static_cast<int32_t>(extent);
}

ArrayPicture Describe(py::array array, unsigned channels, int bits, ChannelOrder order, const char* name) {
    ArrayPicture picture;
    picture.channels = channels;
    picture.bits = bits;
    picture.image.width = Side(array.shape(1), name, array);
    picture.image.height = Side(array.shape(0), name, array);
    // A single row has no step to the next; any stride that holds it will do.
    picture.image.stride = array.shape(0) == 1
                               ? static_cast<std::ptrdiff_t>(array.shape(1)) * channels * array.itemsize()
                               : static_cast<std::ptrdiff_t>(array.strides(0));
    picture.image.layout = LayoutOf(channels, bits, order);
    // Counting only reads the pixels; the toolbox's picture type is not const.
    picture.image.pixels = const_cast<void*>(array.data());
    picture.array = std::move(array);
    return picture;
}

}  // namespace

ChannelOrder ParseOrder(const std::string& order) {
    if (order == "rgb") return ChannelOrder::Rgb;
    if (order == "bgr") return ChannelOrder::Bgr;
    RaiseValueError("order: expected 'rgb' or 'bgr' (OpenCV's), got '" + order + "'");
}

std::string DtypeName(const py::dtype& dtype) {
    if (!NativeByteOrder(dtype)) return dtype.attr("str").cast<std::string>();
    return dtype.attr("name").cast<std::string>();
}

std::string DescribeArray(const py::array& array) {
    std::string text;
    for (py::ssize_t d = 0; d < array.ndim(); ++d) {
        text += (d > 0 ? " x " : "") + std::to_string(array.shape(d));
    }
    if (array.ndim() == 0) text = "a scalar";
    return text + " " + DtypeName(array.dtype());
}

ArrayPicture ReadablePicture(const py::handle& object, ChannelOrder order, const char* name) {
    py::array array = AsArray(object, name);
    const int bits = SampleBits(array, name);
    const unsigned channels = ChannelsOf(array, name);
    const py::ssize_t rowBytes = array.shape(1) * static_cast<py::ssize_t>(channels) * array.itemsize();
    const bool misaligned =
        bits == 16 && (reinterpret_cast<std::uintptr_t>(array.data()) % 2 != 0 || array.strides(0) % 2 != 0);
    if (!RowsPacked(array, channels) || RowsOverlap(array, rowBytes) || misaligned) {
        array = PackedCopy(array);
    }
    return Describe(std::move(array), channels, bits, order, name);
}

ArrayPicture WritablePicture(const py::handle& object, ChannelOrder order, const char* name) {
    py::array array = AsArray(object, name);
    const int bits = SampleBits(array, name);
    const unsigned channels = ChannelsOf(array, name);
    if (!array.writeable()) RaiseValueError(std::string(name) + ": the array is read-only");
    // An empty array is told about its size, not about the strides it has.
    Side(array.shape(0), name, array);
    Side(array.shape(1), name, array);
    if (!RowsPacked(array, channels)) {
        RaiseValueError(std::string(name) +
                        ": the samples of each row must lie side by side to be "
                        "rewritten in place (rows may be anywhere); this array's strides are " +
                        std::string(py::str(py::make_tuple(array.strides(0), array.strides(1)))) +
                        "; pass a copy (numpy.ascontiguousarray)");
    }
    return Describe(std::move(array), channels, bits, order, name);
}

ArrayMask MaskFor(const py::handle& object, const zuzuviz_image& image) {
    if (!py::isinstance<py::array>(object)) {
        RaiseTypeError("mask: expected a numpy array of bool or uint8, got " +
                       object.get_type().attr("__name__").cast<std::string>());
    }
    py::array array = py::reinterpret_borrow<py::array>(object);
    const int number = array.dtype().num();
    if (number != py::dtype::of<bool>().num() && number != py::dtype::of<std::uint8_t>().num()) {
        RaiseTypeError("mask: expected bool or uint8 values, got " + DtypeName(array.dtype()));
    }
    if (array.ndim() != 2 || array.shape(0) != image.height || array.shape(1) != image.width) {
        RaiseValueError("mask: expected " + std::to_string(image.height) + " x " + std::to_string(image.width) +
                        ", the picture's height and width, got " + DescribeArray(array));
    }
    if ((array.shape(1) > 1 && array.strides(1) != 1) || RowsOverlap(array, array.shape(1))) {
        array = PackedCopy(array);
    }
    ArrayMask mask;
    mask.data = static_cast<const std::uint8_t*>(array.data());
    mask.stride = array.shape(0) == 1 ? image.width : static_cast<std::ptrdiff_t>(array.strides(0));
    mask.array = std::move(array);
    return mask;
}

}  // namespace zuzuviz::python
