// Threads kept parked between calls, so that a call on several threads
// does not start and end them twice (once to count, once to apply).
#ifndef ZUZUVIZ_TOOLBOX_WORKER_POOL_H
#define ZUZUVIZ_TOOLBOX_WORKER_POOL_H

#include <functional>

namespace zuzuviz::toolbox_impl {

// Runs task(0) ... task(count - 1), each exactly once, on the calling
// thread and on up to `threads - 1` of the process's parked workers, and
// returns when all have finished.  The caller takes tasks too, so the work
// completes even when every worker is busy with other callers' tasks or
// none could be started.  `task` must not throw.
void RunOnWorkers(int count, int threads, const std::function<void(int)>& task);

}  // namespace zuzuviz::toolbox_impl

#endif
