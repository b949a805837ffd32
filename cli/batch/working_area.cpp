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

}  // namespace zuzuviz::cli
