// The toolbox's histograms and curves as Python objects: owning handles,
// their figures as numpy arrays and dicts, and their pickled form (counts
// for a histogram, the JSON curve file for curves), so that they travel
// between processes.
#ifndef ZUZUVIZ_PYTHON_TONE_OBJECTS_H
#define ZUZUVIZ_PYTHON_TONE_OBJECTS_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <zuzuviz/toolbox.hpp>

#include <mutex>
#include <string>

namespace zuzuviz::python {

namespace py = pybind11;

class Histogram {
  public:
    explicit Histogram(int bits);
    explicit Histogram(toolbox::Histogram histogram) : histogram_(std::move(histogram)) {}
    Histogram(Histogram&& other) noexcept : histogram_(std::move(other.histogram_)) {}
    // From a 3 x levels array of red, green and blue counts.
    static Histogram FromCounts(const py::handle& counts);

    int Bits() const { return zuzuviz_histogram_bits(histogram_.get()); }
    std::size_t Levels() const { return zuzuviz_histogram_levels(histogram_.get()); }
    std::uint64_t Pixels() const { return zuzuviz_histogram_pixels(histogram_.get()); }
    // 3 x levels uint64: red, green, blue.
    py::array Counts() const;
    // The tool's statistics at `level`, keyed as `zuzuviz stats --json` keys them.
    py::dict Stats(int level) const;

    // Adds the pixels the options let count; the GIL is released meanwhile.
    void Count(const zuzuviz_image& image, const zuzuviz_options& options);
    void Add(const Histogram& other);
    Histogram Copy() const;

    const zuzuviz_histogram& get() const { return *histogram_; }

  private:
    toolbox::Histogram histogram_;
    // One counter at a time: other Python threads may call while the GIL is released.
    mutable std::mutex mutex_;
};

class Curves {
  public:
    explicit Curves(toolbox::Curves curves) : curves_(std::move(curves)) {}

    int Bits() const { return zuzuviz_curves_bits(curves_.get()); }
    zuzuviz_mode Mode() const { return zuzuviz_curves_mode(curves_.get()); }
    std::uint64_t Pixels() const { return zuzuviz_curves_pixels(curves_.get()); }
    bool IsIdentity() const { return zuzuviz_curves_is_identity(curves_.get()) != 0; }
    // Black or white points of red, green and blue, and the combined pair.
    py::tuple Points(bool white) const;
    py::tuple CombinedPoints() const;
    // ((black, white) shares) of red, green, blue and combined; the gains.
    py::tuple PointShares() const;
    py::tuple Gains() const;
    // 3 x levels, or 4 x 65,536 for luminance curves (the fourth the
    // combined curve), of the depth's samples; a copy.
    py::array Tables() const;
    // Whether red, green and blue are mapped alike (what a grey picture needs).
    bool ChannelsAlike() const;

    std::string Text(zuzuviz_curve_format format) const;
    static Curves FromText(const std::string& text, zuzuviz_curve_format format);
    void Save(const std::string& path, zuzuviz_curve_format format) const;
    static Curves Load(const std::string& path, zuzuviz_curve_format format);

    const zuzuviz_curves& get() const { return *curves_; }

  private:
    toolbox::Curves curves_;
};

}  // namespace zuzuviz::python

#endif
