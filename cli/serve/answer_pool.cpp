#include "cli/serve/answer_pool.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace zuzuviz::cli {

AnswerPool::AnswerPool(unsigned workers, RequestAnswerer answer, std::function<void()> answered)
    : workers_(std::max(2u, workers)), answer_(std::move(answer)), answered_(std::move(answered)) {}

AnswerPool::~AnswerPool() {
    Stop();
    for (std::thread& thread : threads_) thread.join();
}

void AnswerPool::Start() {
    for (unsigned i = 0; i < workers_; ++i) threads_.emplace_back([this] { Work(); });
}

void AnswerPool::Push(Job job) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(std::move(job));
    }
    changed_.notify_all();
}

std::vector<AnswerPool::Done> AnswerPool::TakeDone() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(done_, {});
}

std::vector<std::uint64_t> AnswerPool::DropWaiting() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::uint64_t> dropped;
    for (const Job& job : waiting_) dropped.push_back(job.connection);
    waiting_.clear();
    return dropped;
}

void AnswerPool::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

std::deque<AnswerPool::Job>::iterator AnswerPool::Takeable() {
    const bool lastFree = busy_ + 1 >= workers_;
    return std::find_if(waiting_.begin(), waiting_.end(), [&](const Job& job) { return !job.later || !lastFree; });
}

void AnswerPool::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return stopping_ || Takeable() != waiting_.end(); });
        if (stopping_) return;
        const auto taken = Takeable();
        Job job = std::move(*taken);
        waiting_.erase(taken);
        ++busy_;
        lock.unlock();
        FrontAnswer answer;
        try {
            answer = answer_(job.request);
        } catch (const std::exception&) {
            // The answerer says its failures in its answers; one that
            // throws all the same loses only its connection.
            answer = FrontAnswer{std::string(), true};
        }
        lock.lock();
        --busy_;
        done_.push_back(Done{job.connection, std::move(answer)});
        lock.unlock();
        answered_();
        // A worker freed may let a later request through.
        changed_.notify_all();
        lock.lock();
    }
}

}  // namespace zuzuviz::cli
