#include "cli/batch/working_area.h"

#include <zuzuviz/toolbox.h>

#include <algorithm>
#include <thread>

namespace zuzuviz::cli {

int ThreadsPerPicture(std::size_t workers) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t share = cores / std::max<std::size_t>(workers, 1);
    return static_cast<int>(std::clamp<std::size_t>(share, 1, ZUZUVIZ_MAX_THREADS));
}

int ThreadsPerPicture(std::size_t workers, std::size_t worker) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count = std::max<std::size_t>(workers, 1);
    // A batch ends with its slowest worker: every worker gets as many as
    // the most get, unless that asks for more than a quarter more threads
    // than there are cores; then the cores left over go one each.
    const std::size_t most = (cores + count - 1) / count;
    const bool even = most * count <= cores + cores / 4;
    const std::size_t share = even ? most : cores / count + (worker < cores % count ? 1 : 0);
    return static_cast<int>(std::clamp<std::size_t>(share, 1, ZUZUVIZ_MAX_THREADS));
}

int ThreadsForPicture(int share, std::uint64_t pixels) {
    constexpr std::uint64_t kPixelsPerThread = 1u << 20;
    const std::uint64_t paid = std::max<std::uint64_t>(pixels / kPixelsPerThread, 1);
    return static_cast<int>(std::min<std::uint64_t>(paid, static_cast<std::uint64_t>(std::max(share, 1))));
}

}  // namespace zuzuviz::cli
