// Curves from a histogram (the stretches of every mode), from explicit
// levels, and the midtone curves.  The shapes come from tone/'s ramp and
// searches, the same code the exports run.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "toolbox/colour_cube.h"
#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

using Table = std::vector<std::uint16_t>;

std::int32_t Clamp(std::int32_t value, std::int32_t top) { return value < 0 ? 0 : (value > top ? top : value); }

void WriteIdentity(Table& table) {
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint16_t>(i);
}

// Step 1: the shape between the points; identity where there is no range.
void WriteShape(Table& table, int bits, std::int32_t low, std::int32_t high, double midtone, double gamma) {
    const std::int32_t levels = LevelsOf(bits);
    const std::int32_t top = levels - 1;
    if (low >= high || low < 0 || high > top) {
        WriteIdentity(table);
        return;
    }
    if (gamma == 0.0) {
        tone::WriteRampCurve(low, high, midtone, tone::ScaledRamp(levels, ScaleOf(bits)),
                             [&](std::int32_t level, std::int32_t value) {
                                 table[static_cast<std::size_t>(level)] = static_cast<std::uint16_t>(value);
                             });
        return;
    }
    const double span = high - low;
    const double exponent = 1.0 / gamma;
    for (std::int32_t i = 0; i < levels; ++i) {
        std::int32_t value;
        if (i <= low) {
            value = 0;
        } else if (i >= high) {
            value = top;
        } else {
            value = Clamp(RoundHalfUp(top * std::pow((i - low) / span, exponent)), top);
        }
        table[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(value);
    }
}

// Step 2: 0..top onto output_black..output_white (0..255 scale).
void ApplyOutputLevels(Table& table, int bits, double outputBlack, double outputWhite) {
    if (outputBlack == 0.0 && outputWhite == 255.0) return;
    const double scale = ScaleOf(bits);
    const double top = LevelsOf(bits) - 1;
    const double black = outputBlack * scale;
    const double slope = (outputWhite * scale - black) / top;
    for (std::uint16_t& entry : table) {
        entry = static_cast<std::uint16_t>(Clamp(RoundHalfUp(black + entry * slope), static_cast<std::int32_t>(top)));
    }
}

// Step 3: blended toward identity.
void ApplyStrength(Table& table, double strength) {
    if (strength == 100.0) return;
    const double share = strength / 100.0;
    const auto top = static_cast<std::int32_t>(table.size()) - 1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double identity = static_cast<double>(i);
        table[i] = static_cast<std::uint16_t>(Clamp(RoundHalfUp(identity + (table[i] - identity) * share), top));
    }
}

// The count must be in the column's own units: pixels for a single channel, three times that for
// the combined column. Half the pixels of a channel gives its median, which
// zuzuviz_auto_midtone_curves relies on.
std::int32_t SearchLow(const zuzuviz_histogram& histogram, int channel, std::uint64_t count) {
    const std::vector<std::uint64_t>& counts = histogram.counts[static_cast<std::size_t>(channel)];
    return tone::FindLowLevel(static_cast<std::int64_t>(count), histogram.levels,
                              [&](std::int32_t level) { return counts[static_cast<std::size_t>(level)]; });
}

// The counterpart of SearchLow for the white point, with the same units for count.
std::int32_t SearchHigh(const zuzuviz_histogram& histogram, int channel, std::uint64_t count) {
    const std::vector<std::uint64_t>& counts = histogram.counts[static_cast<std::size_t>(channel)];
    return tone::FindHighLevel(static_cast<std::int64_t>(count), histogram.levels,
                               [&](std::int32_t level) { return counts[static_cast<std::size_t>(level)]; });
}

// The mask is the caller's memory and may be gone while the curves live on, so its pointer is not
// kept. Mask and region concern the counting, which is over once a histogram exists.
zuzuviz_options RecordedOptions(const zuzuviz_options& options) {
    zuzuviz_options recorded = options;
    recorded.mask = nullptr;
    recorded.mask_stride = 0;
    recorded.region = zuzuviz_rect{0, 0, 0, 0};
    return recorded;
}

// The histogram as white balance's gains leave it: level v of channel c
// moves to round(gain_c x v).
zuzuviz_histogram Balanced(const zuzuviz_histogram& histogram, const std::array<double, 3>& gains) {
    zuzuviz_histogram balanced;
    balanced.bits = histogram.bits;
    balanced.levels = histogram.levels;
    balanced.pixels = histogram.pixels;
    const auto levels = static_cast<std::size_t>(histogram.levels);
    for (auto& channel : balanced.counts) channel.assign(levels, 0);
    for (std::size_t c = 0; c < 3; ++c) {
        for (std::size_t v = 0; v < levels; ++v) {
            const std::uint64_t count = histogram.counts[c][v];
            if (count == 0) continue;
            const auto moved =
                static_cast<std::size_t>(Clamp(RoundHalfUp(gains[c] * static_cast<double>(v)), histogram.levels - 1));
            balanced.counts[c][moved] += count;
            balanced.counts[kCombined][moved] += count;
        }
    }
    return balanced;
}

bool HasTwoValues(const std::vector<std::uint64_t>& counts) {
    int held = 0;
    for (const std::uint64_t count : counts) {
        if (count != 0 && ++held == 2) return true;
    }
    return false;
}

// True when no channel the mode stretches holds two values.
bool NothingToStretch(const zuzuviz_histogram& histogram, zuzuviz_mode mode) {
    if (histogram.pixels == 0) return true;
    if (mode != ZUZUVIZ_PER_CHANNEL) return !HasTwoValues(histogram.counts[kCombined]);
    for (int c = 0; c < 3; ++c) {
        if (HasTwoValues(histogram.counts[static_cast<std::size_t>(c)])) return false;
    }
    return true;
}

double ShareAt(const zuzuviz_histogram& histogram, int channel, std::int32_t level) {
    if (level < 0 || level >= histogram.levels || histogram.pixels == 0) return 0.0;
    const double samples = static_cast<double>(histogram.pixels) * (channel == kCombined ? 3.0 : 1.0);
    return static_cast<double>(histogram.counts[static_cast<std::size_t>(channel)][static_cast<std::size_t>(level)]) /
           samples;
}

constexpr double kAutoGammaLow = 0.5;
constexpr double kAutoGammaHigh = 1.25;
constexpr int kGammaBins = 1024;  // the stretched samples, folded for the search
// Highlights count as clipped when this share of the samples sits at or
// above the white point: from 2 % (where the spike warning speaks) the
// gamma turns toward the one for clipped highlights, all of the way at 6 %.
constexpr double kClippedFrom = 0.02;
constexpr double kClippedFully = 0.06;

double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double LinearToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }
// CIE L* / 100 of an encoded sample taken as grey.
double LightnessOf(double v) {
    const double y = SrgbToLinear(v);
    return y > 216.0 / 24389.0 ? (116.0 * std::cbrt(y) - 16.0) / 100.0 : y * (24389.0 / 27.0) / 100.0;
}

// The stretched samples of one channel folded into bins, with what the
// stretch would have made of each as a change of exposure: the stretch
// between the points done on linear light instead of on the samples.
struct StretchedBins {
    std::vector<double> count, exposed;
    double total = 0, atWhite = 0;
};

StretchedBins Folded(const zuzuviz_histogram& histogram, const zuzuviz_curves& curves, const int* channels, int count) {
    StretchedBins bins{std::vector<double>(kGammaBins, 0.0), std::vector<double>(kGammaBins, 0.0)};
    const double top = histogram.levels - 1;
    for (int k = 0; k < count; ++k) {
        const int c = channels[k];
        const std::int32_t low = curves.black[static_cast<std::size_t>(c)];
        const std::int32_t high = curves.white[static_cast<std::size_t>(c)];
        if (low >= high) continue;
        const double linearLow = SrgbToLinear(low / top), linearHigh = SrgbToLinear(high / top);
        const std::vector<std::uint64_t>& counts = histogram.counts[static_cast<std::size_t>(c)];
        for (std::int32_t v = 0; v < histogram.levels; ++v) {
            const double n = static_cast<double>(counts[static_cast<std::size_t>(v)]);
            if (n == 0) continue;
            bins.total += n;
            if (v >= high) bins.atWhite += n;
            double x = static_cast<double>(v - low) / (high - low);
            x = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
            const auto bin = static_cast<std::size_t>(std::lround(x * (kGammaBins - 1)));
            const double exposed =
                LinearToSrgb(std::clamp((SrgbToLinear(v / top) - linearLow) / (linearHigh - linearLow), 0.0, 1.0));
            bins.count[bin] += n;
            bins.exposed[bin] += n * exposed;
        }
    }
    for (int i = 0; i < kGammaBins; ++i) {
        if (bins.count[static_cast<std::size_t>(i)] > 0)
            bins.exposed[static_cast<std::size_t>(i)] /= bins.count[static_cast<std::size_t>(i)];
    }
    return bins;
}

double BinValue(int i) { return i / double(kGammaBins - 1); }

// The gamma, by bisection of its logarithm within low..high, where the
// increasing `below` turns false.
template <typename Below>
double Bisected(double low, double high, const Below& below) {
    if (below(high)) return high;
    if (!below(low)) return low;
    double a = std::log(low), b = std::log(high);
    for (int step = 0; step < 40; ++step) {
        const double middle = (a + b) / 2;
        (below(std::exp(middle)) ? a : b) = middle;
    }
    return std::exp((a + b) / 2);
}

// The auto gamma of the stretched samples of `channels` (each between its
// own points).  Where the highlights are whole, the power curve nearest (in
// least squares over the samples) to the stretch done as a change of
// exposure, so that a dark picture brought up keeps its shadows as a longer
// exposure would have them.  Where they are clipped, no stretch can bring
// back what they held, and the picture was given too much light: the gamma
// (at most 1) that brings the samples' mean lightness to L* 50.  Between
// the two, the logarithms blended by how much is clipped; then kept within
// kAutoGammaLow..kAutoGammaHigh and rounded to a thousandth, so that the
// gamma recorded is the one used.
double AutoGamma(const zuzuviz_histogram& histogram, const zuzuviz_curves& curves, const int* channels, int count) {
    const StretchedBins bins = Folded(histogram, curves, channels, count);
    if (bins.total == 0) return 1.0;
    const auto ln = [](int i) { return std::log(BinValue(i)); };
    // The fit's error falls, then rises, with the gamma: its slope's sign
    // is bisected.
    const auto fitError = [&](double gamma) {
        double error = 0;
        for (int i = 1; i < kGammaBins - 1; ++i) {
            const double n = bins.count[static_cast<std::size_t>(i)];
            if (n == 0) continue;
            const double d = std::exp(ln(i) / gamma) - bins.exposed[static_cast<std::size_t>(i)];
            error += n * d * d;
        }
        return error;
    };
    const double exposure = Bisected(0.7, 1.5, [&](double gamma) { return fitError(gamma * 1.001) < fitError(gamma); });
    const auto meanLightness = [&](double gamma) {
        double sum = 0;
        for (int i = 0; i < kGammaBins; ++i) {
            const double n = bins.count[static_cast<std::size_t>(i)];
            if (n != 0) sum += n * LightnessOf(std::pow(BinValue(i), 1.0 / gamma));
        }
        return sum / bins.total;
    };
    const double clippedGamma = Bisected(kAutoGammaLow, 1.0, [&](double gamma) { return meanLightness(gamma) < 0.5; });
    const double clipped =
        std::clamp((bins.atWhite / bins.total - kClippedFrom) / (kClippedFully - kClippedFrom), 0.0, 1.0);
    const double weight = clipped * clipped * (3.0 - 2.0 * clipped);
    const double gamma = std::exp((1.0 - weight) * std::log(exposure) + weight * std::log(clippedGamma));
    return std::round(std::clamp(gamma, kAutoGammaLow, kAutoGammaHigh) * 1000.0) / 1000.0;
}

// Step 0 folded in: entry v of the table becomes entry round(gain x v).
void ApplyGain(Table& table, double gain) {
    if (gain == 1.0) return;
    const Table shaped = table;
    const auto top = static_cast<std::int32_t>(table.size()) - 1;
    for (std::size_t v = 0; v < table.size(); ++v) {
        table[v] = shaped[static_cast<std::size_t>(Clamp(RoundHalfUp(gain * static_cast<double>(v)), top))];
    }
}

zuzuviz_curves* Stretch(const zuzuviz_histogram& source, const zuzuviz_options& options, zuzuviz_status* status) {
    const int bits = source.bits;
    const bool luminance = options.mode == ZUZUVIZ_LUMINANCE;
    const std::uint64_t clipBlack = ClipPixels(source.pixels, options.clip_black);
    const std::uint64_t clipWhite = ClipPixels(source.pixels, options.clip_white);
    const bool balance = options.white_balance != ZUZUVIZ_WHITE_BALANCE_NONE;
    // The cast is judged on the colours as the combined stretch of the
    // picture as it is would leave them.
    const std::array<double, 3> gains =
        balance ? WhiteBalanceGains(source, options.white_balance, SearchLow(source, kCombined, clipBlack * 3),
                                    SearchHigh(source, kCombined, clipWhite * 3))
                : std::array<double, 3>{1.0, 1.0, 1.0};
    zuzuviz_histogram balancedCopy;
    if (balance) balancedCopy = Balanced(source, gains);
    const zuzuviz_histogram& histogram = balance ? balancedCopy : source;
    // Luminance mode's brightness follows the picture as it is.
    const zuzuviz_histogram& brightness = luminance ? source : histogram;
    if (NothingToStretch(luminance ? source : histogram, options.mode)) {
        *status = ZUZUVIZ_ERR_NOTHING_TO_STRETCH;
        return nullptr;
    }

    std::unique_ptr<zuzuviz_curves> curves(NewCurves(bits, luminance ? 4 : 3, options.mode));
    curves->origin = CurveOrigin::Enhance;
    curves->options = RecordedOptions(options);
    curves->pixels = source.pixels;
    curves->gains = gains;

    // The combined column holds three entries a pixel.
    curves->black[kCombined] = SearchLow(brightness, kCombined, clipBlack * 3);
    curves->white[kCombined] = SearchHigh(brightness, kCombined, clipWhite * 3);
    curves->blackShare[kCombined] = ShareAt(brightness, kCombined, curves->black[kCombined]);
    curves->whiteShare[kCombined] = ShareAt(brightness, kCombined, curves->white[kCombined]);
    for (int c = 0; c < 3; ++c) {
        if (options.mode == ZUZUVIZ_COMBINED) {
            curves->black[c] = curves->black[kCombined];
            curves->white[c] = curves->white[kCombined];
        } else {
            curves->black[c] = SearchLow(histogram, c, clipBlack);
            curves->white[c] = SearchHigh(histogram, c, clipWhite);
        }
        curves->blackShare[c] = ShareAt(histogram, c, curves->black[c]);
        curves->whiteShare[c] = ShareAt(histogram, c, curves->white[c]);
    }

    double gamma = options.gamma;
    if (options.auto_gamma != 0) {
        static constexpr int kColours[3] = {0, 1, 2};
        gamma = options.mode == ZUZUVIZ_PER_CHANNEL ? AutoGamma(histogram, *curves, kColours, 3)
                                                    : AutoGamma(brightness, *curves, &kCombined, 1);
        // Recorded as the gamma it chose, which is what the curves are.
        curves->options.gamma = gamma;
        curves->options.auto_gamma = 0;
    }

    if (!luminance) {
        for (int c = 0; c < 3; ++c) {
            Table& table = curves->values[static_cast<std::size_t>(c)];
            WriteShape(table, bits, curves->black[c], curves->white[c], options.midtone, gamma);
            ApplyOutputLevels(table, bits, options.output_black, options.output_white);
            ApplyGain(table, gains[static_cast<std::size_t>(c)]);
            ApplyStrength(table, options.strength);
        }
    } else {
        // Built at 16 bits from the points widened x 257, exactly what a
        // 16-bit histogram of the same picture gives.  The colour curves
        // only balance the channels: straight stretches.  Strength blends
        // each pixel toward its old value instead of the tables.
        const std::int32_t widen = bits == 8 ? 257 : 1;
        for (int t = 0; t < 4; ++t) {
            Table& table = curves->values[static_cast<std::size_t>(t)];
            const std::int32_t low = curves->black[t] * widen;
            const std::int32_t high = curves->white[t] * widen;
            if (t < kCombined) {
                WriteShape(table, 16, low, high, 50.0, 1.0);
                ApplyGain(table, gains[static_cast<std::size_t>(t)]);
            } else {
                WriteShape(table, 16, low, high, options.midtone, gamma);
                ApplyOutputLevels(table, 16, options.output_black, options.output_white);
            }
        }
    }
    FinishCurves(*curves);
    *status = ZUZUVIZ_OK;
    return curves.release();
}

zuzuviz_status CheckLevels(const zuzuviz_levels& levels) {
    auto within = [](double value) { return std::isfinite(value) && value >= 0.0 && value <= 255.0; };
    if (!within(levels.input_black) || !within(levels.input_white) || !(levels.input_black < levels.input_white)) {
        return ZUZUVIZ_ERR_LEVELS;
    }
    if (!(std::isfinite(levels.gamma) && levels.gamma >= 0.01 && levels.gamma <= 100.0)) {
        return ZUZUVIZ_ERR_GAMMA;
    }
    if (!within(levels.output_black) || !within(levels.output_white)) {
        return ZUZUVIZ_ERR_OUTPUT_LEVELS;
    }
    return ZUZUVIZ_OK;
}

void WriteLevels(Table& table, int bits, const zuzuviz_levels& levels) {
    const double scale = ScaleOf(bits);
    const std::int32_t top = LevelsOf(bits) - 1;
    // Kept unrounded, so a fractional input level shifts the curve by less than one table level.
    const double inputBlack = levels.input_black * scale;
    const double span = (levels.input_white - levels.input_black) * scale;
    const double outputBlack = levels.output_black * scale;
    const double outputSpan = (levels.output_white - levels.output_black) * scale;
    const double exponent = 1.0 / levels.gamma;
    for (std::int32_t i = 0; i <= top; ++i) {
        double x = (i - inputBlack) / span;
        // Clamped before pow, since a negative base with a fractional exponent gives NaN. It also
        // holds levels outside the input range at the output ends.
        x = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
        const double shaped = std::pow(x, exponent);
        // At a scale of 1, input 0 to 100, gamma 1 and output 255 to 0: level 50 gives 255 - 127.5
        // = 127.5, stored as 128.
        table[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(Clamp(RoundHalfUp(outputBlack + shaped * outputSpan), top));
    }
}

// The midtone curve of one channel: black 0, white the top.
void WriteMidtone(zuzuviz_curves& curves, int channel, double percentage, const tone::RampShape& shape) {
    const std::int32_t top = curves.levels - 1;
    Table& table = curves.values[static_cast<std::size_t>(channel)];
    tone::WriteRampCurve(0, top, percentage, shape, [&](std::int32_t level, std::int32_t value) {
        table[static_cast<std::size_t>(level)] = static_cast<std::uint16_t>(value);
    });
    // The points record the full range, as this curve bends the middle and clips neither end.
    curves.black[channel] = 0;
    curves.white[channel] = top;
    curves.midtones[static_cast<std::size_t>(channel)] = percentage;
}

constexpr double kMidtoneGammaLow = 0.67;
constexpr double kMidtoneGammaHigh = 1.5;
constexpr double kLowKeyNone = 0.20;  // median / bright level at or below which nothing changes
constexpr double kLowKeyFull = 0.45;  // and at or above which the full gamma applies

// The gamma that takes the median to `target` per cent, bounded, and eased
// toward 1 as the picture is low-key (its median far below its bright end).
double AutoMidtoneGamma(std::int32_t median, std::int32_t bright, std::int32_t top, double target) {
    const double x = (median + 0.5) / top;
    const double t = target / 100.0;
    double gamma = 1.0;
    if (x < 1.0 && t > 0.0 && t < 1.0) gamma = std::log(x) / std::log(t);
    gamma = std::min(kMidtoneGammaHigh, std::max(kMidtoneGammaLow, gamma));
    const double keyed = bright > 0 ? (median + 0.5) / bright : 1.0;
    double ease = (keyed - kLowKeyNone) / (kLowKeyFull - kLowKeyNone);
    ease = ease < 0.0 ? 0.0 : (ease > 1.0 ? 1.0 : ease);
    ease = ease * ease * (3.0 - 2.0 * ease);
    // Rounded to a thousandth, so that the gamma recorded is the one used.
    return std::round(std::exp(ease * std::log(gamma)) * 1000.0) / 1000.0;
}

}  // namespace

zuzuviz_curves* CurvesFromHistogram(const zuzuviz_histogram& histogram, const zuzuviz_options& options,
                                    zuzuviz_status* status) {
    const zuzuviz_status checked = CheckOptions(options);
    if (checked != ZUZUVIZ_OK) {
        *status = checked;
        return nullptr;
    }
    return Stretch(histogram, options, status);
}

}  // namespace zuzuviz::toolbox_impl

using namespace zuzuviz::toolbox_impl;

extern "C" {

ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_curves_from_histogram(const zuzuviz_histogram* histogram,
                                                                  const zuzuviz_options* options,
                                                                  zuzuviz_status* status) {
    return GuardedMake<zuzuviz_curves>(status, [&](zuzuviz_curves** made) {
        if (histogram == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
        zuzuviz_options chosen;
        const zuzuviz_status read = ReadOptions(options, &chosen);
        if (read != ZUZUVIZ_OK) return read;
        zuzuviz_status result = ZUZUVIZ_OK;
        *made = CurvesFromHistogram(*histogram, chosen, &result);
        return result;
    });
}

ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_levels_curves(int bits, const zuzuviz_levels levels[3],
                                                          zuzuviz_status* status) {
    return GuardedMake<zuzuviz_curves>(status, [&](zuzuviz_curves** made) {
        if (levels == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
        if (bits != 8 && bits != 16) return ZUZUVIZ_ERR_BITS;
        for (int c = 0; c < 3; ++c) {
            const zuzuviz_status checked = CheckLevels(levels[c]);
            if (checked != ZUZUVIZ_OK) return checked;
        }
        std::unique_ptr<zuzuviz_curves> curves(NewCurves(bits, 3));
        curves->origin = CurveOrigin::Levels;
        curves->mode = ZUZUVIZ_PER_CHANNEL;
        const double scale = ScaleOf(bits);
        for (int c = 0; c < 3; ++c) {
            WriteLevels(curves->values[static_cast<std::size_t>(c)], bits, levels[c]);
            curves->explicitLevels[static_cast<std::size_t>(c)] = levels[c];
            curves->black[c] = RoundHalfUp(levels[c].input_black * scale);
            curves->white[c] = RoundHalfUp(levels[c].input_white * scale);
        }
        curves->black[kCombined] = 0;
        curves->white[kCombined] = curves->levels - 1;
        FinishCurves(*curves);
        *made = curves.release();
        return ZUZUVIZ_OK;
    });
}

ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_curves_with_master(const zuzuviz_curves* curves,
                                                               const zuzuviz_levels* master, zuzuviz_status* status) {
    return GuardedMake<zuzuviz_curves>(status, [&](zuzuviz_curves** made) {
        if (curves == nullptr || master == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
        if (curves->mode == ZUZUVIZ_LUMINANCE) return ZUZUVIZ_ERR_MODE;
        const zuzuviz_status checked = CheckLevels(*master);
        if (checked != ZUZUVIZ_OK) return checked;
        Table table(static_cast<std::size_t>(curves->levels));
        WriteLevels(table, curves->bits, *master);
        auto layered = std::make_unique<zuzuviz_curves>(*curves);
        for (int c = 0; c < 3; ++c) {
            for (std::uint16_t& entry : layered->values[static_cast<std::size_t>(c)]) entry = table[entry];
        }
        layered->hasMaster = true;
        layered->master = *master;
        FinishCurves(*layered);
        *made = layered.release();
        return ZUZUVIZ_OK;
    });
}

ZUZUVIZ_TOOLBOX_API int zuzuviz_curves_master(const zuzuviz_curves* curves, zuzuviz_levels* master) {
    if (curves == nullptr || !curves->hasMaster) return 0;
    if (master != nullptr) *master = curves->master;
    return 1;
}

ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_midtone_curves(int bits, const uint8_t percentages[3],
                                                           zuzuviz_status* status) {
    return GuardedMake<zuzuviz_curves>(status, [&](zuzuviz_curves** made) {
        if (percentages == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
        if (bits != 8 && bits != 16) return ZUZUVIZ_ERR_BITS;
        for (int c = 0; c < 3; ++c) {
            if (percentages[c] > 100) return ZUZUVIZ_ERR_MIDTONE;
        }
        std::unique_ptr<zuzuviz_curves> curves(NewCurves(bits, 3));
        curves->origin = CurveOrigin::Midtones;
        curves->mode = ZUZUVIZ_PER_CHANNEL;
        const zuzuviz::tone::RampShape shape = zuzuviz::tone::ScaledRamp(curves->levels, ScaleOf(bits));
        for (int c = 0; c < 3; ++c) WriteMidtone(*curves, c, percentages[c], shape);
        curves->black[kCombined] = 0;
        curves->white[kCombined] = curves->levels - 1;
        FinishCurves(*curves);
        *made = curves.release();
        return ZUZUVIZ_OK;
    });
}

ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_auto_midtone_curves(const zuzuviz_histogram* histogram, double target,
                                                                zuzuviz_status* status) {
    return GuardedMake<zuzuviz_curves>(status, [&](zuzuviz_curves** made) {
        if (histogram == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
        if (!(std::isfinite(target) && target >= 0.0 && target <= 100.0)) {
            return ZUZUVIZ_ERR_MIDTONE;
        }
        if (histogram->pixels == 0) return ZUZUVIZ_ERR_NOTHING_TO_STRETCH;
        const int bits = histogram->bits;
        std::unique_ptr<zuzuviz_curves> curves(NewCurves(bits, 3));
        curves->origin = CurveOrigin::AutoMidtones;
        curves->mode = ZUZUVIZ_PER_CHANNEL;
        curves->target = target;
        curves->pixels = histogram->pixels;
        const std::int32_t top = curves->levels - 1;
        const std::uint64_t samples = histogram->pixels * 3;
        const std::int32_t median = SearchLow(*histogram, kCombined, samples / 2);
        const std::int32_t bright = SearchHigh(*histogram, kCombined, ClipPixels(histogram->pixels, 0.5) * 3);
        const double gamma = AutoMidtoneGamma(median, bright, top, target);
        const double percentage = std::min(100.0, (median + 0.5) * 100.0 / top);
        for (int c = 0; c < 3; ++c) {
            Table& table = curves->values[static_cast<std::size_t>(c)];
            WriteShape(table, bits, 0, top, 50.0, gamma);
            curves->black[c] = 0;
            curves->white[c] = top;
            curves->midtones[static_cast<std::size_t>(c)] = percentage;
        }
        curves->options.gamma = gamma;
        curves->black[kCombined] = 0;
        curves->white[kCombined] = top;
        FinishCurves(*curves);
        *made = curves.release();
        return ZUZUVIZ_OK;
    });
}

}  // extern "C"
