#include "tone_objects.h"

#include <array>
#include <cstring>
#include <vector>

#include "array_view.h"
#include "errors.h"

namespace zuzuviz::python {
namespace {

constexpr const char* kChannelNames[4] = {"red", "green", "blue", "combined"};

template <typename Made>
Made Take(typename Made::pointer made, zuzuviz_status status, const std::string& context = {}) {
    if (made == nullptr) RaiseStatus(status, context);
    return Made(made);
}

py::dict Figures(const std::int32_t (&values)[4]) {
    py::dict figures;
    for (int c = 0; c < 4; ++c) figures[kChannelNames[c]] = values[c];
    return figures;
}

}  // namespace

Histogram::Histogram(int bits) {
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_histogram* made = zuzuviz_histogram_new(bits, &status);
    histogram_ = Take<toolbox::Histogram>(made, status, "bits");
}

Histogram Histogram::FromCounts(const py::handle& object) {
    // Signed, so that a negative count is seen rather than wrapped.
    const auto counts = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(object);
    if (!counts) {
        PyErr_Clear();
        RaiseTypeError("counts: expected an array of whole numbers");
    }
    if (counts.ndim() != 2 || counts.shape(0) != 3 || (counts.shape(1) != 256 && counts.shape(1) != 65536)) {
        RaiseValueError("counts: expected 3 x 256 or 3 x 65536 counts (red, green, blue), got " +
                        DescribeArray(counts));
    }
    const std::int64_t* data = counts.data();
    std::vector<std::uint64_t> unsigned_counts(static_cast<std::size_t>(counts.size()));
    for (std::size_t i = 0; i < unsigned_counts.size(); ++i) {
        if (data[i] < 0) RaiseValueError("counts: a count is negative: " + std::to_string(data[i]));
        unsigned_counts[i] = static_cast<std::uint64_t>(data[i]);
    }
    const auto levels = static_cast<std::size_t>(counts.shape(1));
    const std::uint64_t* red = unsigned_counts.data();
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_histogram* made = zuzuviz_histogram_from_counts(red, red + levels, red + 2 * levels, levels, &status);
    return Histogram(Take<toolbox::Histogram>(made, status, "counts"));
}

py::array Histogram::Counts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t levels = Levels();
    py::array_t<std::uint64_t> counts({std::size_t{3}, levels});
    for (int c = 0; c < 3; ++c) {
        std::memcpy(counts.mutable_data(c, 0), zuzuviz_histogram_counts(histogram_.get(), c),
                    levels * sizeof(std::uint64_t));
    }
    return counts;
}

py::dict Histogram::Stats(int level) const {
    zuzuviz_tone_stats stats{};
    zuzuviz_status status;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        status = zuzuviz_histogram_stats(histogram_.get(), level, &stats);
    }
    if (status != ZUZUVIZ_OK) RaiseStatus(status, "level");
    py::dict figures;
    figures["pixels"] = stats.pixels;
    figures["level"] = stats.level;
    figures["clip_count"] = stats.clip_count;
    figures["black_point"] = Figures(stats.black_point);
    figures["white_point"] = Figures(stats.white_point);
    figures["lower_quintile"] = Figures(stats.lower_quintile);
    figures["upper_quintile"] = Figures(stats.upper_quintile);
    figures["midpoint"] = Figures(stats.midpoint);
    figures["populated_levels"] = Figures(stats.populated_levels);
    figures["low_contrast"] = stats.low_contrast != 0;
    return figures;
}

void Histogram::Count(const zuzuviz_image& image, const zuzuviz_options& options) {
    zuzuviz_status status;
    {
        py::gil_scoped_release release;
        std::lock_guard<std::mutex> lock(mutex_);
        status = zuzuviz_histogram_count(histogram_.get(), &image, &options);
    }
    if (status != ZUZUVIZ_OK) RaiseStatus(status);
}

void Histogram::Add(const Histogram& other) {
    if (&other == this) {
        Add(other.Copy());
        return;
    }
    zuzuviz_status status;
    {
        std::scoped_lock lock(mutex_, other.mutex_);
        status = zuzuviz_histogram_add(histogram_.get(), other.histogram_.get());
    }
    if (status != ZUZUVIZ_OK)
        RaiseStatus(status,
                    "histograms of " + std::to_string(Bits()) + " and " + std::to_string(other.Bits()) + " bits");
}

Histogram Histogram::Copy() const {
    Histogram copy(Bits());
    copy.Add(*this);
    return copy;
}

py::tuple Curves::Points(bool white) const {
    std::array<std::int32_t, 3> points{};
    for (int c = 0; c < 3; ++c) {
        std::int32_t black = 0, high = 0;
        zuzuviz_curves_points(curves_.get(), c, &black, &high);
        points[static_cast<std::size_t>(c)] = white ? high : black;
    }
    return py::make_tuple(points[0], points[1], points[2]);
}

py::tuple Curves::CombinedPoints() const {
    std::int32_t black = 0, white = 0;
    zuzuviz_curves_points(curves_.get(), 3, &black, &white);
    return py::make_tuple(black, white);
}

py::tuple Curves::PointShares() const {
    py::list shares;
    for (int channel = 0; channel < 4; ++channel) {
        double black = 0, white = 0;
        zuzuviz_curves_point_shares(curves_.get(), channel, &black, &white);
        shares.append(py::make_tuple(black, white));
    }
    return py::tuple(shares);
}

py::tuple Curves::Gains() const {
    double gains[3] = {1, 1, 1};
    zuzuviz_curves_gains(curves_.get(), gains);
    return py::make_tuple(gains[0], gains[1], gains[2]);
}

py::array Curves::Tables() const {
    const int tables = Mode() == ZUZUVIZ_LUMINANCE ? 4 : 3;
    std::size_t length = 0;
    zuzuviz_curves_values(curves_.get(), 0, &length);
    const bool bytes = Bits() == 8 && Mode() != ZUZUVIZ_LUMINANCE;
    const std::vector<py::ssize_t> shape{tables, static_cast<py::ssize_t>(length)};
    py::array result =
        bytes ? py::array(py::array_t<std::uint8_t>(shape)) : py::array(py::array_t<std::uint16_t>(shape));
    for (int t = 0; t < tables; ++t) {
        std::size_t entries = 0;
        const std::uint16_t* values = zuzuviz_curves_values(curves_.get(), t, &entries);
        if (values == nullptr || entries != length) RaiseStatus(ZUZUVIZ_ERR_INTERNAL, "curve tables");
        auto* row = static_cast<unsigned char*>(result.mutable_data(t));
        if (bytes) {
            for (std::size_t i = 0; i < entries; ++i) row[i] = static_cast<std::uint8_t>(values[i]);
        } else {
            std::memcpy(row, values, entries * sizeof(std::uint16_t));
        }
    }
    result.attr("flags").attr("writeable") = false;
    return result;
}

bool Curves::ChannelsAlike() const {
    if (Mode() == ZUZUVIZ_LUMINANCE) return true;  // a grey picture gets the combined curve
    std::size_t length = 0;
    const std::uint16_t* red = zuzuviz_curves_values(curves_.get(), 0, &length);
    for (int c = 1; c < 3; ++c) {
        std::size_t entries = 0;
        const std::uint16_t* other = zuzuviz_curves_values(curves_.get(), c, &entries);
        if (entries != length || std::memcmp(red, other, length * sizeof(std::uint16_t)) != 0) return false;
    }
    return true;
}

std::string Curves::Text(zuzuviz_curve_format format) const {
    std::size_t length = 0;
    zuzuviz_status status = zuzuviz_curves_write(curves_.get(), format, nullptr, 0, &length);
    if (status != ZUZUVIZ_OK && status != ZUZUVIZ_ERR_BUFFER_TOO_SMALL) RaiseStatus(status, "format");
    std::string text(length, '\0');
    status = zuzuviz_curves_write(curves_.get(), format, text.data(), text.size(), &length);
    if (status != ZUZUVIZ_OK) RaiseStatus(status, "format");
    text.resize(length);
    return text;
}

Curves Curves::FromText(const std::string& text, zuzuviz_curve_format format) {
    zuzuviz_file_error error{};
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_curves* curves = zuzuviz_curves_read(text.data(), text.size(), format, &error, &status);
    if (curves == nullptr) RaiseCurveFileError(status, error, "curve text");
    return Curves(toolbox::Curves(curves));
}

void Curves::Save(const std::string& path, zuzuviz_curve_format format) const {
    zuzuviz_status status;
    {
        py::gil_scoped_release release;
        status = zuzuviz_curves_save(curves_.get(), path.c_str(), format);
    }
    if (status == ZUZUVIZ_ERR_IO) {
        zuzuviz_file_error error{};
        RaiseCurveFileError(status, error, path);
    }
    if (status != ZUZUVIZ_OK) RaiseStatus(status, path);
}

Curves Curves::Load(const std::string& path, zuzuviz_curve_format format) {
    zuzuviz_file_error error{};
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_curves* curves;
    {
        py::gil_scoped_release release;
        curves = zuzuviz_curves_load(path.c_str(), format, &error, &status);
    }
    if (curves == nullptr) RaiseCurveFileError(status, error, path);
    return Curves(toolbox::Curves(curves));
}

}  // namespace zuzuviz::python
