// White balance gains: grey world, white patch and their hybrid, on the
// colour cube's pixels that matter (no channel clipped, not near black).
// The hybrid takes each cell as the combined stretch will leave it, so that
// a faded picture's colours are judged as they will come out, not as they
// went in, and works in linear light, where a cast is one gain a channel.
#include <algorithm>
#include <cmath>

#include "toolbox/colour_cube.h"

namespace zuzuviz::toolbox_impl {
namespace {

constexpr int kClippedStep = kCubeSteps - 1;  // 248 and above at 8 bits
constexpr int kNearBlackSteps = 2;            // below 16 at 8 bits, on the channel histograms
constexpr double kNearBlack = 0.06;           // stretched, 0..1
constexpr double kStretchedTop = 0.98;        // stretched into the top: clipped by the stretch
constexpr double kMinGain = 0.6;
constexpr double kBrightestShare = 0.02;  // white patch: the brightest 2 %
// Auto: how far (in the logarithms of linear light, with the three
// channels' mean taken out) a colour may lie from neutral and still weigh:
// about 15 % between its channels.
constexpr double kNeutralWidth = 0.15;
constexpr int kRefinements = 5;
// Auto corrects in full only when enough of the picture is near neutral
// once balanced (its weight against its pixels): none below 5 %, all from
// 30 %.
constexpr double kTrustNone = 0.05;
constexpr double kTrustFull = 0.30;
// A strong apparent cast is more often the scene's own colour (pale green
// wood, a sunset, foliage) than the light's: trusted in full up to a shift
// of 0.5 (the length of the offsets below, in the logarithms of linear
// light: red against blue by a factor of about 2), not at all from 0.8.
constexpr double kStrongCastFull = 0.5;
constexpr double kStrongCastNone = 0.8;
// Encoded samples are close to linear light raised to 1 / 2.2, so a gain
// k on linear light is close to k^(1 / 2.2) on the samples.
constexpr double kEncodingExponent = 1.0 / 2.2;

struct Cell {
    double value[3];  // 0..1, the cell's centre as the combined stretch leaves it
    double luma;
    double count;
};

double LinearOf(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// The cells neither clipped (a channel in the top step) nor near black:
// as counted, or (`stretched`) as the stretch between levels `black` and
// `white` of the histogram leaves them, those it clips left out too.
std::vector<Cell> CellsThatMatter(const std::vector<std::uint64_t>& cube, bool stretched, std::int32_t levels,
                                  std::int32_t black, std::int32_t white) {
    std::vector<Cell> cells;
    const double step = double(levels) / kCubeSteps;
    const double span = std::max(1, white - black);
    auto valueOf = [&](int s) {
        return stretched ? std::clamp(((s + 0.5) * step - 0.5 - black) / span, 0.0, 1.0) : (s + 0.5) / kCubeSteps;
    };
    for (int r = 0; r < kCubeSteps; ++r) {
        for (int g = 0; g < kCubeSteps; ++g) {
            for (int b = 0; b < kCubeSteps; ++b) {
                const std::uint64_t count = cube[CubeCell(r, g, b)];
                if (count == 0) continue;
                if (r >= kClippedStep || g >= kClippedStep || b >= kClippedStep) continue;
                if (std::max({r, g, b}) < kNearBlackSteps) continue;
                Cell cell{{valueOf(r), valueOf(g), valueOf(b)}, 0.0, static_cast<double>(count)};
                const double high = std::max({cell.value[0], cell.value[1], cell.value[2]});
                if (stretched && (high < kNearBlack || high >= kStretchedTop)) continue;
                cell.luma = 0.299 * cell.value[0] + 0.587 * cell.value[1] + 0.114 * cell.value[2];
                cells.push_back(cell);
            }
        }
    }
    return cells;
}

// Gains that make the three sums equal, the largest 1, none below kMinGain.
std::array<double, 3> GainsOfSums(const double sums[3]) {
    if (!(sums[0] > 0.0 && sums[1] > 0.0 && sums[2] > 0.0)) return {1.0, 1.0, 1.0};
    std::array<double, 3> gains{1.0 / sums[0], 1.0 / sums[1], 1.0 / sums[2]};
    const double largest = std::max({gains[0], gains[1], gains[2]});
    for (double& gain : gains) gain = std::max(kMinGain, gain / largest);
    return gains;
}

std::array<double, 3> GreyWorld(const std::vector<Cell>& cells) {
    double sums[3] = {0, 0, 0};
    for (const Cell& cell : cells) {
        for (int c = 0; c < 3; ++c) sums[c] += cell.count * cell.value[c];
    }
    return GainsOfSums(sums);
}

std::array<double, 3> WhitePatch(std::vector<Cell> cells) {
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.luma > b.luma; });
    double total = 0;
    for (const Cell& cell : cells) total += cell.count;
    const double wanted = total * kBrightestShare;
    double taken = 0;
    double sums[3] = {0, 0, 0};
    for (const Cell& cell : cells) {
        const double share = std::min(cell.count, wanted - taken);
        if (share <= 0) break;
        for (int c = 0; c < 3; ++c) sums[c] += share * cell.value[c];
        taken += share;
    }
    return GainsOfSums(sums);
}

// Auto, in linear light.  The logarithms of a cell's channels, so that a
// gain is an offset and the distance from neutral of a colour does not
// depend on its brightness or on the gains.
struct LogCell {
    double log[3];
    double linear[3];
    double luminance;
    double count;
};

double DistanceFromNeutral(const LogCell& cell, const double offset[3]) {
    double b[3];
    for (int c = 0; c < 3; ++c) b[c] = cell.log[c] + offset[c];
    const double mean = (b[0] + b[1] + b[2]) / 3.0;
    return std::sqrt((b[0] - mean) * (b[0] - mean) + (b[1] - mean) * (b[1] - mean) + (b[2] - mean) * (b[2] - mean));
}

// The offsets (logarithms of the gains, mean 0) that make `sums` neutral.
void OffsetsOfSums(const double sums[3], double offset[3]) {
    double logs[3];
    for (int c = 0; c < 3; ++c) logs[c] = std::log(std::max(sums[c], 1e-12));
    const double mean = (logs[0] + logs[1] + logs[2]) / 3.0;
    for (int c = 0; c < 3; ++c) offset[c] = mean - logs[c];
}

// Grey world over the cells near neutral once the offsets found so far are
// applied (each weighted by how near), refined a few times from `offset`;
// also the share of the pixels the last offsets leave near neutral.
void GreyPixels(const std::vector<LogCell>& cells, double offset[3], double* neutralShare) {
    for (int round = 0; round < kRefinements; ++round) {
        double sums[3] = {0, 0, 0}, total = 0;
        for (const LogCell& cell : cells) {
            const double d = DistanceFromNeutral(cell, offset) / kNeutralWidth;
            const double weight = cell.count * std::exp(-d * d);
            for (int c = 0; c < 3; ++c) sums[c] += weight * cell.log[c];
            total += weight;
        }
        // A weighted mean of logarithms, handed on as the linear means.
        if (!(total > 0.0)) break;
        double means[3];
        for (int c = 0; c < 3; ++c) means[c] = std::exp(sums[c] / total);
        OffsetsOfSums(means, offset);
    }
    double near = 0, counts = 0;
    for (const LogCell& cell : cells) {
        const double d = DistanceFromNeutral(cell, offset) / kNeutralWidth;
        near += cell.count * std::exp(-d * d);
        counts += cell.count;
    }
    *neutralShare = counts > 0 ? near / counts : 0.0;
}

// White patch in linear light: the brightest 2 % made neutral.
void BrightestOffsets(std::vector<LogCell> cells, double offset[3]) {
    std::sort(cells.begin(), cells.end(), [](const LogCell& a, const LogCell& b) { return a.luminance > b.luminance; });
    double total = 0;
    for (const LogCell& cell : cells) total += cell.count;
    const double wanted = total * kBrightestShare;
    double taken = 0, sums[3] = {0, 0, 0};
    for (const LogCell& cell : cells) {
        const double share = taken == 0 ? cell.count : std::min(cell.count, wanted - taken);
        if (share <= 0) break;
        for (int c = 0; c < 3; ++c) sums[c] += share * cell.linear[c];
        taken += share;
    }
    OffsetsOfSums(sums, offset);
}

double SmoothStep(double x) {
    x = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
    return x * x * (3.0 - 2.0 * x);
}

// The grey-pixel and white-patch offsets averaged, taken `trust` of the way
// from none (trust from how much of the picture they leave near neutral
// and how strong a cast they see), as gains on the encoded samples.
std::array<double, 3> AutoGains(const std::vector<Cell>& cells) {
    std::vector<LogCell> logCells;
    logCells.reserve(cells.size());
    for (const Cell& cell : cells) {
        LogCell l;
        for (int c = 0; c < 3; ++c) {
            l.linear[c] = std::max(LinearOf(cell.value[c]), 1e-5);
            l.log[c] = std::log(l.linear[c]);
        }
        l.luminance = 0.2126 * l.linear[0] + 0.7152 * l.linear[1] + 0.0722 * l.linear[2];
        l.count = cell.count;
        logCells.push_back(l);
    }
    // From no cast; where that leaves nothing near neutral (a cast on every
    // pixel alike), from the brightest pixels' cast too, whichever leaves
    // more near neutral.
    double grey[3] = {0, 0, 0}, brightest[3], neutralShare = 0;
    GreyPixels(logCells, grey, &neutralShare);
    BrightestOffsets(logCells, brightest);
    if (neutralShare < kTrustNone) {
        double again[3] = {brightest[0], brightest[1], brightest[2]}, againShare = 0;
        GreyPixels(logCells, again, &againShare);
        if (againShare > neutralShare) {
            for (int c = 0; c < 3; ++c) grey[c] = again[c];
            neutralShare = againShare;
        }
    }
    double offset[3], length = 0;
    for (int c = 0; c < 3; ++c) {
        offset[c] = (grey[c] + brightest[c]) / 2.0;
        length += offset[c] * offset[c];
    }
    length = std::sqrt(length);
    const double trust = SmoothStep((neutralShare - kTrustNone) / (kTrustFull - kTrustNone)) *
                         SmoothStep((kStrongCastNone - length) / (kStrongCastNone - kStrongCastFull));
    // Gains are the inverse of the sums GainsOfSums is handed.
    double sums[3];
    for (int c = 0; c < 3; ++c) sums[c] = std::exp(-offset[c] * trust * kEncodingExponent);
    return GainsOfSums(sums);
}

// Grey world on the channel histograms, without near-black and clipped levels.
std::array<double, 3> GreyWorldOfChannels(const zuzuviz_histogram& histogram) {
    const std::int32_t levels = histogram.levels;
    const std::int32_t low = kNearBlackSteps * levels / kCubeSteps;
    const std::int32_t high = kClippedStep * levels / kCubeSteps;
    double sums[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        const std::vector<std::uint64_t>& counts = histogram.counts[static_cast<std::size_t>(c)];
        double weighted = 0, total = 0;
        for (std::int32_t v = low; v < high; ++v) {
            const double n = static_cast<double>(counts[static_cast<std::size_t>(v)]);
            weighted += n * v;
            total += n;
        }
        sums[c] = total > 0 ? weighted / total : 0.0;
    }
    return GainsOfSums(sums);
}

}  // namespace

std::array<double, 3> WhiteBalanceGains(const zuzuviz_histogram& histogram, zuzuviz_white_balance method,
                                        std::int32_t black, std::int32_t white) {
    if (method == ZUZUVIZ_WHITE_BALANCE_NONE) return {1.0, 1.0, 1.0};
    if (histogram.cube.size() != kCubeCells) return GreyWorldOfChannels(histogram);
    // Grey world and white patch judge the colours as they are, auto as
    // the stretch will leave them.
    const bool stretched = method == ZUZUVIZ_WHITE_BALANCE_AUTO;
    const std::vector<Cell> cells = CellsThatMatter(histogram.cube, stretched, histogram.levels, black, white);
    if (cells.empty()) return {1.0, 1.0, 1.0};
    switch (method) {
        case ZUZUVIZ_WHITE_BALANCE_GREY_WORLD:
            return GreyWorld(cells);
        case ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH:
            return WhitePatch(cells);
        default:
            return AutoGains(cells);
    }
}

}  // namespace zuzuviz::toolbox_impl
