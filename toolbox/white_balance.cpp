// White balance gains: grey world, white patch and their hybrid, on the
// colour cube's pixels that matter (no channel clipped, not near black).
#include <algorithm>
#include <cmath>

#include "toolbox/colour_cube.h"

namespace zuzuviz::toolbox_impl {
namespace {

constexpr int kClippedStep = kCubeSteps - 1;  // 248 and above at 8 bits
constexpr int kNearBlackSteps = 2;            // below 16 at 8 bits
constexpr double kMinGain = 0.6;
constexpr double kBrightestShare = 0.02;  // white patch: the brightest 2 %
constexpr double kNeutralWidth = 0.15;    // auto: how far from neutral still weighs
constexpr int kRefinements = 4;
// Auto corrects in full only when enough of the picture is near neutral
// (its weight against its pixels): none below 5 %, all from 30 %.
constexpr double kTrustNone = 0.05;
constexpr double kTrustFull = 0.30;

struct Cell {
    double value[3];  // 0..1, the cell's centre
    double luma;
    double count;
};

std::vector<Cell> CellsThatMatter(const std::vector<std::uint64_t>& cube) {
    std::vector<Cell> cells;
    for (int r = 0; r < kCubeSteps; ++r) {
        for (int g = 0; g < kCubeSteps; ++g) {
            for (int b = 0; b < kCubeSteps; ++b) {
                const std::uint64_t count = cube[CubeCell(r, g, b)];
                if (count == 0) continue;
                if (r >= kClippedStep || g >= kClippedStep || b >= kClippedStep) continue;
                if (std::max({r, g, b}) < kNearBlackSteps) continue;
                Cell cell{{(r + 0.5) / kCubeSteps, (g + 0.5) / kCubeSteps, (b + 0.5) / kCubeSteps},
                          0.0,
                          static_cast<double>(count)};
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

// Grey world weighted toward the pixels that are near neutral once the
// gains found so far are applied, refined a few times from no gains; also
// the share of the pixels' weight that the last round found near neutral.
std::array<double, 3> GreyPixels(const std::vector<Cell>& cells, double* neutralShare) {
    std::array<double, 3> gains{1.0, 1.0, 1.0};
    for (int round = 0; round < kRefinements; ++round) {
        double sums[3] = {0, 0, 0};
        double weights = 0, counts = 0;
        for (const Cell& cell : cells) {
            double balanced[3];
            for (int c = 0; c < 3; ++c) balanced[c] = cell.value[c] * gains[static_cast<std::size_t>(c)];
            const double high = std::max({balanced[0], balanced[1], balanced[2]});
            const double low = std::min({balanced[0], balanced[1], balanced[2]});
            const double distance = (high - low) / high / kNeutralWidth;
            const double weight = cell.count * std::exp(-distance * distance);
            for (int c = 0; c < 3; ++c) sums[c] += weight * cell.value[c];
            weights += weight;
            counts += cell.count;
        }
        gains = GainsOfSums(sums);
        *neutralShare = counts > 0 ? weights / counts : 0.0;
    }
    return gains;
}

// The geometric mean of two sets of gains, taken `trust` of the way from
// no gains (0..1, in the exponent).
std::array<double, 3> Blended(const std::array<double, 3>& a, const std::array<double, 3>& b, double trust) {
    double sums[3];
    for (std::size_t c = 0; c < 3; ++c) sums[c] = 1.0 / std::pow(a[c] * b[c], trust / 2);
    return GainsOfSums(sums);
}

double SmoothStep(double x) {
    x = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
    return x * x * (3.0 - 2.0 * x);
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

std::array<double, 3> WhiteBalanceGains(const zuzuviz_histogram& histogram, zuzuviz_white_balance method) {
    if (method == ZUZUVIZ_WHITE_BALANCE_NONE) return {1.0, 1.0, 1.0};
    if (histogram.cube.size() != kCubeCells) return GreyWorldOfChannels(histogram);
    const std::vector<Cell> cells = CellsThatMatter(histogram.cube);
    if (cells.empty()) return {1.0, 1.0, 1.0};
    switch (method) {
        case ZUZUVIZ_WHITE_BALANCE_GREY_WORLD:
            return GreyWorld(cells);
        case ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH:
            return WhitePatch(cells);
        default: {
            double neutralShare = 0;
            const std::array<double, 3> grey = GreyPixels(cells, &neutralShare);
            const double trust = SmoothStep((neutralShare - kTrustNone) / (kTrustFull - kTrustNone));
            return Blended(grey, WhitePatch(cells), trust);
        }
    }
}

}  // namespace zuzuviz::toolbox_impl
