// A team of threads kept spinning between runs, for the benchmark's plain
// loops on several threads: a run pays no thread start and almost no
// wake-up, so what those loops reach is the floor any pool could reach on
// this machine.  Workers that find nothing to do for a while sleep, so that
// an idle team costs the benchmarks after it nothing.
#ifndef ZUZUVIZ_BENCH_THREAD_TEAM_H
#define ZUZUVIZ_BENCH_THREAD_TEAM_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zuzuviz::bench {

class ThreadTeam {
  public:
    explicit ThreadTeam(int threads) : size_(threads) {
        for (int index = 1; index < threads; ++index) workers_.emplace_back([this, index] { Serve(index); });
    }
    ~ThreadTeam() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            generation_.fetch_add(1);
        }
        wake_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    int Size() const { return size_; }

    // Runs work(0) ... work(Size() - 1) at once, work(0) on the caller.
    void Run(const std::function<void(int)>& work) {
        work_ = &work;
        remaining_.store(size_ - 1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            generation_.fetch_add(1);
        }
        wake_.notify_all();
        work(0);
        while (remaining_.load() != 0) std::this_thread::yield();
    }

    // One team per thread count, made on first use.
    static ThreadTeam& Of(int threads) {
        static std::map<int, std::unique_ptr<ThreadTeam>> teams;
        std::unique_ptr<ThreadTeam>& team = teams[threads];
        if (!team) team = std::make_unique<ThreadTeam>(threads);
        return *team;
    }

  private:
    void Serve(int index) {
        unsigned seen = 0;
        for (;;) {
            // Spin a little for the next run (a few tens of microseconds),
            // then sleep until it comes: on a busy machine a spinning
            // worker only takes time from the one it waits for.
            for (int spin = 0; spin < (1 << 14) && generation_.load() == seen; ++spin) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            }
            if (generation_.load() == seen) {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return generation_.load() != seen; });
            }
            seen = generation_.load();
            if (stopping_) return;
            (*work_)(index);
            remaining_.fetch_sub(1);
        }
    }

    const int size_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<unsigned> generation_{0};
    std::atomic<int> remaining_{0};
    const std::function<void(int)>* work_ = nullptr;
    bool stopping_ = false;
};

}  // namespace zuzuviz::bench

#endif
