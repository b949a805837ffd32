// The workers that answer the front's complete requests, first come first
// served, except that a later request of a kept connection never takes the
// last free worker: a connection's first request always finds one.
#ifndef ZUZUVIZ_CLI_SERVE_ANSWER_POOL_H
#define ZUZUVIZ_CLI_SERVE_ANSWER_POOL_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/serve/http_front.h"

namespace zuzuviz::cli {

class AnswerPool {
  public:
    struct Job {
        std::uint64_t connection;
        FrontRequest request;
        bool later;  // not the connection's first request
    };
    struct Done {
        std::uint64_t connection;
        FrontAnswer answer;
    };

    // `answered` is called (from a worker) after each answer is ready to take.
    AnswerPool(unsigned workers, RequestAnswerer answer, std::function<void()> answered);
    ~AnswerPool();  // waits for the workers
    AnswerPool(const AnswerPool&) = delete;
    AnswerPool& operator=(const AnswerPool&) = delete;

    void Start();
    void Push(Job job);
    std::vector<Done> TakeDone();
    // Removes the jobs no worker has taken; returns their connections.
    std::vector<std::uint64_t> DropWaiting();
    // Workers take no job from now on and end after the one in hand.
    void Stop();

  private:
    // The first job a free worker may take now, or end().
    std::deque<Job>::iterator Takeable();
    void Work();

    const unsigned workers_;
    const RequestAnswerer answer_;
    const std::function<void()> answered_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> waiting_;
    std::vector<Done> done_;
    unsigned busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace zuzuviz::cli

#endif
