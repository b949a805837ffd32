// The colours of the counted pixels on a coarse cube, 32 steps a channel,
// which white balance reads to tell near-neutral pixels from the others
// (the three channel histograms alone cannot: they lose which samples
// belong to one pixel).
#ifndef ZUZUVIZ_TOOLBOX_COLOUR_CUBE_H
#define ZUZUVIZ_TOOLBOX_COLOUR_CUBE_H

#include <zuzuviz/toolbox.h>

#include <array>
#include <cstdint>
#include <vector>

#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {

constexpr int kCubeSteps = 32;
constexpr std::size_t kCubeCells = kCubeSteps * kCubeSteps * kCubeSteps;

// Cell of (red, green, blue) steps, red slowest.
inline std::size_t CubeCell(int r, int g, int b) {
    return (static_cast<std::size_t>(r) * kCubeSteps + static_cast<std::size_t>(g)) * kCubeSteps +
           static_cast<std::size_t>(b);
}

// Counts the pixels of `window` that the options let count into `cube`
// (kCubeCells counters, added to), on the options' threads.
zuzuviz_status CountCube(std::vector<std::uint64_t>& cube, const zuzuviz_image& image, const ImageFacts& facts,
                         const zuzuviz_options& options, const zuzuviz_rect& window);

// The white balance gains of red, green and blue for `method` (largest 1).
// From the cube when the histogram holds one (auto judging its colours as
// the combined stretch between levels `black` and `white` leaves them);
// else grey world on the channel histograms' means.
std::array<double, 3> WhiteBalanceGains(const zuzuviz_histogram& histogram, zuzuviz_white_balance method,
                                        std::int32_t black, std::int32_t white);

}  // namespace zuzuviz::toolbox_impl

#endif
