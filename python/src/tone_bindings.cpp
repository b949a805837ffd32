// The tone calls over arrays: count, analyse, enhance and apply, with the
// GIL released while the toolbox walks the pixels; and the Options,
// Histogram and Curves classes.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>

#include <array>
#include <optional>
#include <tuple>

#include "array_view.h"
#include "bindings.h"
#include "errors.h"
#include "files/files.h"
#include "tone_objects.h"

namespace zuzuviz::python {
namespace {

using Rect = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
using Levels = std::tuple<double, double, double, double, double>;

// The options with the mask, which `mask` keeps alive, in place.
zuzuviz_options WithMask(zuzuviz_options options, const py::object& object, const zuzuviz_image& image,
                         std::optional<ArrayMask>& mask) {
    options.mask = nullptr;
    options.mask_stride = 0;
    if (!object.is_none()) {
        mask = MaskFor(object, image);
        options.mask = mask->data;
        options.mask_stride = mask->stride;
    }
    return options;
}

// The toolbox's failure to build curves; its refusal of a histogram with
// nothing to stretch in the tool's words, after `name`.
[[noreturn]] void RaiseCurvesFailure(zuzuviz_status status, const zuzuviz_histogram& histogram,
                                     const std::string& name) {
    if (status == ZUZUVIZ_ERR_NOTHING_TO_STRETCH) {
        const files::Message message = zuzuviz_histogram_pixels(&histogram) == 0 ? files::Message::NothingCounted
                                                                                 : files::Message::NothingToStretch;
        RaiseValueError(name + ": " + files::FormatMessage(message));
    }
    RaiseStatus(status);
}

// Counts the picture and builds its curves, with the GIL released, and
// refuses curves that would stretch nothing as the tool refuses them,
// naming the picture `name`.
toolbox::Curves AnalysePicture(const ArrayPicture& picture, const zuzuviz_options& options,
                               const py::object& maskObject, const std::string& name) {
    std::optional<ArrayMask> mask;
    const zuzuviz_options chosen = WithMask(options, maskObject, picture.image, mask);
    zuzuviz_status status = ZUZUVIZ_OK;
    toolbox::Histogram histogram(zuzuviz_histogram_new(picture.bits, &status));
    if (!histogram) RaiseStatus(status);
    toolbox::Curves curves;
    {
        py::gil_scoped_release release;
        status = zuzuviz_histogram_count(histogram.get(), &picture.image, &chosen);
        if (status == ZUZUVIZ_OK) curves.reset(zuzuviz_curves_from_histogram(histogram.get(), &chosen, &status));
    }
    if (!curves) RaiseCurvesFailure(status, *histogram, name);
    if (const auto nothing = files::NothingToStretch(*curves, *histogram, picture.channels == 1)) {
        RaiseValueError(name + ": " + nothing->reason);
    }
    return curves;
}

Curves Analyse(const py::object& array, const zuzuviz_options& options, const py::object& maskObject,
               const std::string& order, const std::string& name) {
    const ArrayPicture picture = ReadablePicture(array, ParseOrder(order), name.c_str());
    return Curves(AnalysePicture(picture, options, maskObject, name));
}

// analyse, then apply: the toolbox's zuzuviz_enhance with the tool's refusal.
void Enhance(const py::object& array, const zuzuviz_options& options, const py::object& maskObject,
             const std::string& order, const std::string& name) {
    ArrayPicture picture = WritablePicture(array, ParseOrder(order), name.c_str());
    const toolbox::Curves curves = AnalysePicture(picture, options, maskObject, name);
    zuzuviz_status status;
    {
        py::gil_scoped_release release;
        status = zuzuviz_apply(&picture.image, curves.get(), options.threads);
    }
    if (status != ZUZUVIZ_OK) RaiseStatus(status);
}

void Apply(const py::object& array, const Curves& curves, int threads, const std::string& order,
           const std::string& name) {
    ArrayPicture picture = WritablePicture(array, ParseOrder(order), name.c_str());
    if (picture.channels == 1 && !curves.ChannelsAlike()) {
        RaiseValueError(
            "curves with different red, green and blue tables cannot rewrite a grey array; "
            "give it three channels first (numpy.dstack([a, a, a]))");
    }
    if (picture.bits != curves.Bits()) {
        RaiseValueError("curves of " + std::to_string(curves.Bits()) + " bits cannot rewrite a " +
                        DescribeArray(picture.array) + " array");
    }
    zuzuviz_status status;
    {
        py::gil_scoped_release release;
        status = zuzuviz_apply(&picture.image, &curves.get(), threads);
    }
    if (status != ZUZUVIZ_OK) RaiseStatus(status);
}

void Equalize(const py::object& array, std::int32_t tilesX, std::int32_t tilesY, double clipLimit, int threads,
              const std::string& order, const std::string& name) {
    ArrayPicture picture = WritablePicture(array, ParseOrder(order), name.c_str());
    zuzuviz_status status;
    {
        py::gil_scoped_release release;
        status = zuzuviz_equalize(&picture.image, tilesX, tilesY, clipLimit, threads);
    }
    if (status != ZUZUVIZ_OK) RaiseStatus(status);
}

// The frame bars of the array's counting area: (top, bottom, left, right)
// and each bar's (red, green, blue).
py::tuple FindBorders(const py::object& array, const zuzuviz_options& options, const std::string& order) {
    const ArrayPicture picture = ReadablePicture(array, ParseOrder(order), "a");
    zuzuviz_options chosen = options;
    chosen.mask = nullptr;
    zuzuviz_borders borders{};
    const zuzuviz_status status = zuzuviz_find_borders(&picture.image, &chosen, &borders);
    if (status != ZUZUVIZ_OK) RaiseStatus(status);
    py::list colours;
    for (const auto& colour : borders.colour) colours.append(py::make_tuple(colour[0], colour[1], colour[2]));
    return py::make_tuple(py::make_tuple(borders.top, borders.bottom, borders.left, borders.right), colours);
}

void Count(Histogram& histogram, const py::object& array, const zuzuviz_options& options, const py::object& maskObject,
           const std::string& order) {
    const ArrayPicture picture = ReadablePicture(array, ParseOrder(order), "a");
    if (picture.bits != histogram.Bits()) {
        RaiseValueError("a " + DescribeArray(picture.array) + " array cannot be counted into a " +
                        std::to_string(histogram.Bits()) + "-bit histogram");
    }
    std::optional<ArrayMask> mask;
    histogram.Count(picture.image, WithMask(options, maskObject, picture.image, mask));
}

std::string ModeName(zuzuviz_mode mode) {
    switch (mode) {
        case ZUZUVIZ_COMBINED:
            return "combined";
        case ZUZUVIZ_PER_CHANNEL:
            return "per_channel";
        case ZUZUVIZ_LUMINANCE:
            return "luminance";
        default:
            return "unknown";
    }
}

zuzuviz_curve_format CurveFormat(const std::optional<std::string>& format) {
    if (!format) return ZUZUVIZ_FORMAT_AUTO;
    if (*format == "json") return ZUZUVIZ_FORMAT_JSON;
    if (*format == "cube") return ZUZUVIZ_FORMAT_CUBE;
    RaiseValueError("format: expected 'json', 'cube' or None (by the file's name), got '" + *format + "'");
}

Curves FromHistogram(const Histogram& histogram, const zuzuviz_options& options) {
    zuzuviz_options chosen = options;
    chosen.mask = nullptr;
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_curves* curves = zuzuviz_curves_from_histogram(&histogram.get(), &chosen, &status);
    if (curves == nullptr) RaiseCurvesFailure(status, histogram.get(), "histogram");
    return Curves(toolbox::Curves(curves));
}

Curves FromLevels(int bits, const std::array<Levels, 3>& channels) {
    zuzuviz_levels levels[3];
    for (std::size_t c = 0; c < 3; ++c) {
        const auto& [inputBlack, inputWhite, gamma, outputBlack, outputWhite] = channels[c];
        levels[c] = zuzuviz_levels{inputBlack, inputWhite, gamma, outputBlack, outputWhite};
    }
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_curves* curves = zuzuviz_levels_curves(bits, levels, &status);
    if (curves == nullptr) RaiseStatus(status);
    return Curves(toolbox::Curves(curves));
}

Curves FromMidtones(int bits, const std::array<int, 3>& percentages) {
    std::uint8_t bytes[3];
    for (std::size_t c = 0; c < 3; ++c) {
        if (percentages[c] < 0 || percentages[c] > 100) {
            RaiseValueError("midtone percentages must be 0 to 100, got " + std::to_string(percentages[c]));
        }
        bytes[c] = static_cast<std::uint8_t>(percentages[c]);
    }
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_curves* curves = zuzuviz_midtone_curves(bits, bytes, &status);
    if (curves == nullptr) RaiseStatus(status);
    return Curves(toolbox::Curves(curves));
}

Curves AutoMidtones(const Histogram& histogram, double target) {
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_curves* curves = zuzuviz_auto_midtone_curves(&histogram.get(), target, &status);
    if (curves == nullptr) RaiseStatus(status, status == ZUZUVIZ_ERR_MIDTONE ? "target" : "");
    return Curves(toolbox::Curves(curves));
}

void RegisterOptions(py::module_& module) {
    py::enum_<zuzuviz_mode>(module, "Mode")
        .value("COMBINED", ZUZUVIZ_COMBINED)
        .value("PER_CHANNEL", ZUZUVIZ_PER_CHANNEL)
        .value("LUMINANCE", ZUZUVIZ_LUMINANCE);

    py::enum_<zuzuviz_white_balance>(module, "WhiteBalance")
        .value("NONE", ZUZUVIZ_WHITE_BALANCE_NONE)
        .value("GREY_WORLD", ZUZUVIZ_WHITE_BALANCE_GREY_WORLD)
        .value("WHITE_PATCH", ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH)
        .value("AUTO", ZUZUVIZ_WHITE_BALANCE_AUTO);

    py::class_<zuzuviz_options>(module, "Options", "The toolbox's options (zuzuviz_options), mask aside")
        .def(py::init([] { return zuzuviz_default_options(); }))
        .def_readwrite("mode", &zuzuviz_options::mode)
        .def_readwrite("clip_black", &zuzuviz_options::clip_black)
        .def_readwrite("clip_white", &zuzuviz_options::clip_white)
        .def_readwrite("output_black", &zuzuviz_options::output_black)
        .def_readwrite("output_white", &zuzuviz_options::output_white)
        .def_readwrite("gamma", &zuzuviz_options::gamma)
        .def_readwrite("midtone", &zuzuviz_options::midtone)
        .def_readwrite("strength", &zuzuviz_options::strength, "per cent, 0 to 100")
        .def_property(
            "region",
            [](const zuzuviz_options& o) {
                return Rect{o.region.x, o.region.y, o.region.width, o.region.height};
            },
            [](zuzuviz_options& o, const Rect& r) {
                o.region = zuzuviz_rect{std::get<0>(r), std::get<1>(r), std::get<2>(r), std::get<3>(r)};
            })
        .def_property(
            "count_transparent", [](const zuzuviz_options& o) { return o.count_transparent != 0; },
            [](zuzuviz_options& o, bool count) { o.count_transparent = count ? 1 : 0; })
        .def_readwrite("threads", &zuzuviz_options::threads)
        .def_property(
            "detect_borders", [](const zuzuviz_options& o) { return o.detect_borders != 0; },
            [](zuzuviz_options& o, bool detect) { o.detect_borders = detect ? 1 : 0; })
        .def_readwrite("white_balance", &zuzuviz_options::white_balance)
        .def_property(
            "auto_gamma", [](const zuzuviz_options& o) { return o.auto_gamma != 0; },
            [](zuzuviz_options& o, bool automatic) { o.auto_gamma = automatic ? 1 : 0; });

    module.def(
        "check_options",
        [](const zuzuviz_options& options) {
            const zuzuviz_status status = zuzuviz_check_options(&options);
            return std::make_tuple(static_cast<int>(status), std::string(zuzuviz_status_text(status)));
        },
        py::arg("options"), "The toolbox's status for the options and its text; 0 when they would be accepted");
    module.attr("STATUS_CLIP") = static_cast<int>(ZUZUVIZ_ERR_CLIP);
    module.attr("STATUS_OUTPUT_LEVELS") = static_cast<int>(ZUZUVIZ_ERR_OUTPUT_LEVELS);
    module.attr("STATUS_GAMMA") = static_cast<int>(ZUZUVIZ_ERR_GAMMA);
    module.attr("STATUS_MIDTONE") = static_cast<int>(ZUZUVIZ_ERR_MIDTONE);
    module.attr("STATUS_STRENGTH") = static_cast<int>(ZUZUVIZ_ERR_STRENGTH);
    module.attr("STATUS_REGION") = static_cast<int>(ZUZUVIZ_ERR_REGION);
    module.attr("STATUS_THREADS") = static_cast<int>(ZUZUVIZ_ERR_THREADS);
    module.attr("MAX_THREADS") = ZUZUVIZ_MAX_THREADS;
    module.attr("NOTHING_TO_STRETCH") = files::FormatMessage(files::Message::NothingToStretch);
    module.attr("PER_CHANNEL_CLIP") = zuzuviz_mode_default_options(ZUZUVIZ_PER_CHANNEL).clip_black;
}

void RegisterHistogram(py::module_& module) {
    py::class_<Histogram>(module, "Histogram",
                          "Counts of red, green and blue (256 levels at 8 bits, 65,536 at 16) and "
                          "the pixels counted; histograms of one depth add up.")
        .def(py::init<int>(), py::arg("bits") = 8)
        .def_static("from_counts", &Histogram::FromCounts, py::arg("counts"),
                    "A histogram from a 3 x 256 or 3 x 65536 array of red, green and blue counts")
        .def_property_readonly("bits", &Histogram::Bits, "8 or 16")
        .def_property_readonly("levels", &Histogram::Levels, "levels a channel: 256 at 8 bits, 65,536 at 16")
        .def_property_readonly("pixels", &Histogram::Pixels, "pixels counted")
        .def_property_readonly("counts", &Histogram::Counts, "3 x levels uint64: red, green, blue")
        .def("stats", &Histogram::Stats, py::arg("level") = 5,
             "The tool's figures at a level 1 to 20 (default 5), under `zuzuviz stats --json`'s keys")
        .def("copy", &Histogram::Copy, "An independent copy")
        .def(
            "__iadd__",
            [](Histogram& self, const Histogram& other) -> Histogram& {
                self.Add(other);
                return self;
            },
            py::return_value_policy::reference_internal)
        .def("__add__",
             [](const Histogram& self, const Histogram& other) {
                 Histogram sum = self.Copy();
                 sum.Add(other);
                 return sum;
             })
        .def("__eq__",
             [](const Histogram& self, const Histogram& other) {
                 return self.Bits() == other.Bits() && self.Pixels() == other.Pixels() &&
                        py::module_::import("numpy").attr("array_equal")(self.Counts(), other.Counts()).cast<bool>();
             })
        .def("__repr__",
             [](const Histogram& self) {
                 return "<zuzuviz.Histogram " + std::to_string(self.Bits()) + "-bit, " + std::to_string(self.Pixels()) +
                        " pixels>";
             })
        .def(py::pickle([](const Histogram& self) { return py::make_tuple(self.Counts()); },
                        [](const py::tuple& state) {
                            if (state.size() != 1) RaiseValueError("a pickled Histogram holds its counts");
                            return Histogram::FromCounts(state[0]);
                        }));

    module.def("count", &Count, py::arg("histogram"), py::arg("array"), py::arg("options"),
               py::arg("mask") = py::none(), py::arg("order") = "rgb");
}

void RegisterCurves(py::module_& module) {
    py::class_<Curves>(module, "Curves",
                       "A curve for each of red, green and blue (and the combined curve of "
                       "luminance curves), with the points they were built from.")
        .def_property_readonly("bits", &Curves::Bits, "8 or 16: the depth of the pictures they rewrite")
        .def_property_readonly(
            "mode", [](const Curves& c) { return ModeName(c.Mode()); }, "'combined', 'per_channel' or 'luminance'")
        .def_property_readonly("pixels", &Curves::Pixels, "pixels counted for them; 0 if not counted")
        .def_property_readonly("is_identity", &Curves::IsIdentity, "whether every sample would keep its value")
        .def_property_readonly(
            "black", [](const Curves& c) { return c.Points(false); }, "black points of red, green and blue")
        .def_property_readonly(
            "white", [](const Curves& c) { return c.Points(true); }, "white points of red, green and blue")
        .def_property_readonly("combined_points", &Curves::CombinedPoints,
                               "(black, white) of the three counted together (combined and luminance modes)")
        .def_property_readonly("tables", &Curves::Tables,
                               "3 x 256 uint8 at 8 bits, 3 x 65,536 uint16 at 16; luminance curves 4 x 65,536 "
                               "(the fourth the combined curve); a copy")
        .def_property_readonly(
            "point_shares", &Curves::PointShares,
            "((black, white) share of the counted samples on each point) for red, green, blue and combined")
        .def_property_readonly("gains", &Curves::Gains, "white balance's gains of red, green and blue")
        .def(
            "to_text",
            [](const Curves& c, const std::optional<std::string>& format) {
                return c.Text(format ? CurveFormat(format) : ZUZUVIZ_FORMAT_JSON);
            },
            py::arg("format") = "json", "The curve file's text: 'json' or 'cube'")
        .def_static(
            "from_text",
            [](const std::string& text, const std::optional<std::string>& format) {
                return Curves::FromText(text, CurveFormat(format));
            },
            py::arg("text"), py::arg("format") = py::none(), "Curves from a curve file's text")
        .def(
            "save",
            [](const Curves& c, const std::filesystem::path& path, const std::optional<std::string>& format) {
                c.Save(path.string(), CurveFormat(format));
            },
            py::arg("path"), py::arg("format") = py::none(),
            "Writes a .json or .cube curve file whole or not at all (format None: by the name's ending)")
        .def_static(
            "load",
            [](const std::filesystem::path& path, const std::optional<std::string>& format) {
                return Curves::Load(path.string(), CurveFormat(format));
            },
            py::arg("path"), py::arg("format") = py::none(),
            "Curves from a .json or .cube file (format None: by the name's ending, else by content)")
        .def("__repr__",
             [](const Curves& c) {
                 return "<zuzuviz.Curves " + std::to_string(c.Bits()) + "-bit " + ModeName(c.Mode()) + ", black " +
                        std::string(py::str(c.Points(false))) + ", white " + std::string(py::str(c.Points(true))) + ">";
             })
        .def_static("from_histogram", &FromHistogram, py::arg("histogram"), py::arg("options"),
                    "The curves the toolbox's options give on a histogram; a histogram of one value (or none) is "
                    "refused, a black point not below the white point is not (zuzuviz.curves refuses both)")
        .def_static("from_levels", &FromLevels, py::arg("bits"), py::arg("channels"),
                    "Curves of explicit levels: channels holds (input black, input white, gamma, output black, "
                    "output white) for red, green and blue, on 0..255")
        .def_static("from_midtones", &FromMidtones, py::arg("bits"), py::arg("percentages"),
                    "ZRAdjustMidtonesForDIB's curves: each channel's middle value at its percentage 0 to 100")
        .def_static("auto_midtones", &AutoMidtones, py::arg("histogram"), py::arg("target"),
                    "Each channel's median placed at target per cent (0 to 100) of the range")
        .def(py::pickle([](const Curves& self) { return py::make_tuple(self.Text(ZUZUVIZ_FORMAT_JSON)); },
                        [](const py::tuple& state) {
                            if (state.size() != 1) RaiseValueError("pickled Curves hold their JSON text");
                            return Curves::FromText(state[0].cast<std::string>(), ZUZUVIZ_FORMAT_JSON);
                        }));

    module.def("analyse", &Analyse, py::arg("array"), py::arg("options"), py::arg("mask") = py::none(),
               py::arg("order") = "rgb", py::arg("name") = "a");
    module.def(
        "nothing_to_stretch",
        [](const Curves& curves, const Histogram& histogram) -> std::optional<std::string> {
            const auto nothing = files::NothingToStretch(curves.get(), histogram.get(), false);
            if (!nothing) return std::nullopt;
            return nothing->reason;
        },
        py::arg("curves"), py::arg("histogram"),
        "Why the curves made from the histogram stretch nothing, in the tool's words; None when they do");
    module.def("enhance", &Enhance, py::arg("array"), py::arg("options"), py::arg("mask") = py::none(),
               py::arg("order") = "rgb", py::arg("name") = "a");
    module.def("apply", &Apply, py::arg("array"), py::arg("curves"), py::arg("threads") = 1, py::arg("order") = "rgb",
               py::arg("name") = "a");
    module.def("equalize", &Equalize, py::arg("array"), py::arg("tiles_x"), py::arg("tiles_y"), py::arg("clip_limit"),
               py::arg("threads") = 1, py::arg("order") = "rgb", py::arg("name") = "a");
    module.def("find_borders", &FindBorders, py::arg("array"), py::arg("options"), py::arg("order") = "rgb");
}

}  // namespace

void RegisterTone(py::module_& module) {
    RegisterOptions(module);
    RegisterHistogram(module);
    RegisterCurves(module);
}

}  // namespace zuzuviz::python
