// The toolbox's C++ face: owning handles for curves and histograms,
// options with only the fields a caller sets, and exceptions for statuses.
// Header-only, over the C API of <zuzuviz/toolbox.h>.
#ifndef ZUZUVIZ_TOOLBOX_HPP
#define ZUZUVIZ_TOOLBOX_HPP

#include <zuzuviz/toolbox.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace zuzuviz::toolbox {

class Error : public std::runtime_error {
  public:
    explicit Error(zuzuviz_status status, const std::string& detail = {})
        : std::runtime_error(detail.empty() ? zuzuviz_status_text(status)
                                            : std::string(zuzuviz_status_text(status)) + ": " + detail),
          status_(status) {}
    zuzuviz_status status() const { return status_; }

  private:
    zuzuviz_status status_;
};

// A curve file that could not be read, with the line at fault.
class FileError : public Error {
  public:
    FileError(zuzuviz_status status, const zuzuviz_file_error& error)
        : Error(status, "line " + std::to_string(error.line) + ": " + error.message),
          line_(error.line),
          problem_(error.message) {}
    std::int32_t line() const { return line_; }
    const std::string& problem() const { return problem_; }

  private:
    std::int32_t line_;
    std::string problem_;
};

inline void Check(zuzuviz_status status) {
    if (status != ZUZUVIZ_OK) throw Error(status);
}

struct CurvesDeleter {
    void operator()(zuzuviz_curves* curves) const { zuzuviz_curves_free(curves); }
};
struct HistogramDeleter {
    void operator()(zuzuviz_histogram* histogram) const { zuzuviz_histogram_free(histogram); }
};
using Curves = std::unique_ptr<zuzuviz_curves, CurvesDeleter>;
using Histogram = std::unique_ptr<zuzuviz_histogram, HistogramDeleter>;

// Unset fields keep zuzuviz_default_options()'s values.
struct Options {
    std::optional<zuzuviz_mode> mode;
    std::optional<double> clipBlack, clipWhite;
    std::optional<double> outputBlack, outputWhite;
    std::optional<double> gamma, midtone, strength;
    std::optional<zuzuviz_rect> region;
    const std::uint8_t* mask = nullptr;
    std::ptrdiff_t maskStride = 0;
    bool countTransparent = false;
    int threads = 1;
    bool detectBorders = false;
    zuzuviz_white_balance whiteBalance = ZUZUVIZ_WHITE_BALANCE_NONE;
    bool autoGamma = false;

    zuzuviz_options ToC() const {
        zuzuviz_options o = zuzuviz_default_options();
        if (mode) o.mode = *mode;
        if (clipBlack) o.clip_black = *clipBlack;
        if (clipWhite) o.clip_white = *clipWhite;
        if (outputBlack) o.output_black = *outputBlack;
        if (outputWhite) o.output_white = *outputWhite;
        if (gamma) o.gamma = *gamma;
        if (midtone) o.midtone = *midtone;
        if (strength) o.strength = *strength;
        if (region) o.region = *region;
        o.mask = mask;
        o.mask_stride = maskStride;
        o.count_transparent = countTransparent ? 1 : 0;
        o.threads = threads;
        o.detect_borders = detectBorders ? 1 : 0;
        o.white_balance = whiteBalance;
        o.auto_gamma = autoGamma ? 1 : 0;
        return o;
    }
};

template <typename Made>
Made Take(typename Made::pointer made, zuzuviz_status status) {
    if (made == nullptr) throw Error(status);
    return Made(made);
}

inline Histogram NewHistogram(int bits) {
    zuzuviz_status status = ZUZUVIZ_OK;
    return Take<Histogram>(zuzuviz_histogram_new(bits, &status), status);
}

inline Curves Analyse(const zuzuviz_image& image, const Options& options = {}) {
    const zuzuviz_options o = options.ToC();
    zuzuviz_status status = ZUZUVIZ_OK;
    return Take<Curves>(zuzuviz_analyse(&image, &o, &status), status);
}

inline Curves CurvesFromHistogram(const zuzuviz_histogram& histogram, const Options& options = {}) {
    const zuzuviz_options o = options.ToC();
    zuzuviz_status status = ZUZUVIZ_OK;
    return Take<Curves>(zuzuviz_curves_from_histogram(&histogram, &o, &status), status);
}

inline void Apply(zuzuviz_image& image, const zuzuviz_curves& curves, int threads = 1) {
    Check(zuzuviz_apply(&image, &curves, threads));
}

inline void Enhance(zuzuviz_image& image, const Options& options = {}) {
    const zuzuviz_options o = options.ToC();
    Check(zuzuviz_enhance(&image, &o));
}

// The frame bars of the picture's counting area.
inline zuzuviz_borders FindBorders(const zuzuviz_image& image, const Options& options = {}) {
    const zuzuviz_options o = options.ToC();
    zuzuviz_borders borders{};
    Check(zuzuviz_find_borders(&image, &o, &borders));
    return borders;
}

inline void Equalize(zuzuviz_image& image, std::int32_t tilesX = 8, std::int32_t tilesY = 8, double clipLimit = 2.0,
                     int threads = 1) {
    Check(zuzuviz_equalize(&image, tilesX, tilesY, clipLimit, threads));
}

inline Curves LoadCurves(const std::string& path, zuzuviz_curve_format format = ZUZUVIZ_FORMAT_AUTO) {
    zuzuviz_file_error error{};
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_curves* curves = zuzuviz_curves_load(path.c_str(), format, &error, &status);
    if (curves == nullptr) throw FileError(status, error);
    return Curves(curves);
}

inline void SaveCurves(const zuzuviz_curves& curves, const std::string& path,
                       zuzuviz_curve_format format = ZUZUVIZ_FORMAT_AUTO) {
    Check(zuzuviz_curves_save(&curves, path.c_str(), format));
}

}  // namespace zuzuviz::toolbox

#endif
