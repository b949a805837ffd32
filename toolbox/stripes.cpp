#include "toolbox/stripes.h"

#include <vector>

#include "toolbox/toolbox_objects.h"
#include "toolbox/worker_pool.h"

namespace zuzuviz::toolbox_impl {

int StripeCount(std::int32_t rows, int threads) {
    if (rows <= 0) return 0;
    const int wanted = threads < 1 ? 1 : threads;
    return rows < wanted ? rows : wanted;
}

zuzuviz_status RunStripes(std::int32_t rows, int threads, const StripeWork& work) {
    const int stripes = StripeCount(rows, threads);
    std::vector<zuzuviz_status> results(static_cast<std::size_t>(stripes), ZUZUVIZ_OK);
    auto run = [&](int index) {
        const std::int64_t first = std::int64_t{rows} * index / stripes;
        const std::int64_t end = std::int64_t{rows} * (index + 1) / stripes;
        results[static_cast<std::size_t>(index)] =
            Guarded([&] { return work(static_cast<std::int32_t>(first), static_cast<std::int32_t>(end), index); });
    };
    RunOnWorkers(stripes, stripes, run);
    for (const zuzuviz_status status : results) {
        if (status != ZUZUVIZ_OK) return status;
    }
    return ZUZUVIZ_OK;
}

}  // namespace zuzuviz::toolbox_impl
