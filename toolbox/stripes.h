// Splitting a block of rows into stripes, one per thread.
#ifndef ZUZUVIZ_TOOLBOX_STRIPES_H
#define ZUZUVIZ_TOOLBOX_STRIPES_H

#include <zuzuviz/toolbox.h>

#include <cstdint>
#include <functional>

namespace zuzuviz::toolbox_impl {

// Rows [first, end) of stripe `index`.
using StripeWork = std::function<zuzuviz_status(std::int32_t first, std::int32_t end, int index)>;

// The number of stripes RunStripes makes of `rows` rows for `threads`.
int StripeCount(std::int32_t rows, int threads);

// Runs `work` on each of StripeCount(rows, threads) stripes of nearly equal
// height, on the calling thread and the process's parked workers, and
// waits for all of them.  Stripes no worker could take run on the calling
// thread.  The first failing status, by stripe order, is the answer.
zuzuviz_status RunStripes(std::int32_t rows, int threads, const StripeWork& work);

}  // namespace zuzuviz::toolbox_impl

#endif
