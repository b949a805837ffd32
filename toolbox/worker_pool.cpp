#include "toolbox/worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

namespace zuzuviz::toolbox_impl {
namespace {

// One call's tasks.  Workers take seats on it (at most threads - 1) and
// then claim task numbers until none are left.
struct Job {
    Job(int taskCount, int seatCount, const std::function<void(int)>& body)
        : task(body), count(taskCount), seats(seatCount) {}

    const std::function<void(int)>& task;
    const int count;
    int seats;  // under the pool's mutex
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::condition_variable allFinished;

    // Runs tasks until every one is claimed.
    void Work() {
        for (int index = next.fetch_add(1); index < count; index = next.fetch_add(1)) {
            task(index);
            if (finished.fetch_add(1) + 1 == count) {
                std::lock_guard<std::mutex> lock(mutex);
                allFinished.notify_all();
            }
        }
    }
};

class WorkerPool {
  public:
    explicit WorkerPool(WorkerPool* replaced) : replaced_(replaced) {}

    void Run(int count, int threads, const std::function<void(int)>& task) {
        const int helpers = std::min(count, threads) - 1;
        if (helpers <= 0) {
            for (int index = 0; index < count; ++index) task(index);
            return;
        }
        auto job = std::make_shared<Job>(count, helpers, task);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Grow(helpers);
            jobs_.push_back(job);
        }
        for (int i = 0; i < helpers; ++i) wake_.notify_one();
        job->Work();
        {
            // Seats nobody took are taken off, so that no worker picks up a
            // job whose tasks are all claimed.
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
                if (*it == job) {
                    jobs_.erase(it);
                    break;
                }
            }
        }
        std::unique_lock<std::mutex> lock(job->mutex);
        job->allFinished.wait(lock, [&] { return job->finished.load() == count; });
    }

  private:
    // Starts workers until there are `wanted`; one that cannot be started
    // leaves its tasks to the caller.  Called under mutex_.  (pthreads
    // rather than std::thread: a detached std::thread keeps its state on
    // the heap for as long as it runs, which is for ever here.)
    void Grow(int wanted) {
        while (workers_ < wanted) {
            pthread_t thread;
            if (pthread_create(&thread, nullptr, &WorkerPool::Serve, this) != 0) return;
            pthread_detach(thread);
            ++workers_;
        }
    }

    static void* Serve(void* self) {
        auto& pool = *static_cast<WorkerPool*>(self);
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(pool.mutex_);
                pool.wake_.wait(lock, [&] { return !pool.jobs_.empty(); });
                job = pool.jobs_.front();
                if (--job->seats == 0) pool.jobs_.pop_front();
            }
            job->Work();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
    int workers_ = 0;
    [[maybe_unused]] WorkerPool* replaced_;  // the parent's pool, kept reachable
};

// The process's pool, made on first use and never ended: its workers park
// until the process exits.  A child of fork() has none of its parent's
// workers, and perhaps a mutex some other thread held, so it starts afresh
// with a pool of its own; the parent's stays where it was, untouched.
// Without a pool (no memory for one), every task runs on the caller.
WorkerPool* processPool = nullptr;
std::once_flag poolMade;

void StartAfreshInChild() { processPool = new (std::nothrow) WorkerPool(processPool); }

WorkerPool* ProcessPool() {
    std::call_once(poolMade, [] {
        processPool = new (std::nothrow) WorkerPool(nullptr);
        pthread_atfork(nullptr, nullptr, &StartAfreshInChild);
    });
    return processPool;
}

}  // namespace

void RunOnWorkers(int count, int threads, const std::function<void(int)>& task) {
    if (count <= 0) return;
    WorkerPool* pool = threads > 1 ? ProcessPool() : nullptr;
    if (pool == nullptr) {
        for (int index = 0; index < count; ++index) task(index);
        return;
    }
    pool->Run(count, threads, task);
}

}  // namespace zuzuviz::toolbox_impl
