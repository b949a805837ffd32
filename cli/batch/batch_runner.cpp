#include "cli/batch/batch_runner.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <ostream>
#include <thread>

#include "cli/exit_status.h"
#include "files/files.h"
#include "files/messages.h"

namespace zuzuviz::cli {
namespace {

constexpr int kBarWidth = 30;

// Everything written to stderr while jobs run goes through here, so that
// a failure line never lands in the middle of the bar.
class Console {
  public:
    Console(std::ostream& err, bool bar, std::size_t total) : err_(err), bar_(bar), total_(total) {}

    void Failure(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearBar();
        err_ << line << '\n';
        DrawBar();
    }
    void Finished() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++finished_;
        DrawBar();
    }
    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        ClearBar();
    }

  private:
    void ClearBar() {
        if (bar_) err_ << "\r\033[K";
    }
    void DrawBar() {
        if (!bar_) return;
        const std::size_t filled = total_ == 0 ? kBarWidth : finished_ * kBarWidth / total_;
        err_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] " << finished_ << "/"
             << total_ << std::flush;
    }

    std::ostream& err_;
    const bool bar_;
    const std::size_t total_;
    std::size_t finished_ = 0;
    std::mutex mutex_;
};

}  // namespace

std::string SummaryLine(const BatchSummary& summary, const std::string& doneWord) {
    const std::size_t total = summary.finished();
    std::string line = "zuzuviz: " + std::to_string(total) + (total == 1 ? " file: " : " files: ") +
                       std::to_string(summary.done) + " " + doneWord;
    if (summary.untouched > 0) line += ", " + std::to_string(summary.untouched) + " left untouched";
    line += ", " + std::to_string(summary.failed) + " failed";
    return line;
}

std::string InterruptedLine(const BatchSummary& summary) {
    return "zuzuviz: interrupted after " + std::to_string(summary.finished()) + " of " + std::to_string(summary.total) +
           (summary.total == 1 ? " file" : " files");
}

int FinishBatch(const BatchSummary& summary, const std::string& doneWord, std::ostream& err) {
    if (summary.interrupted) {
        err << InterruptedLine(summary) << "\n";
        return kExitInterrupted;
    }
    if (summary.total > 1) err << SummaryLine(summary, doneWord) << "\n";
    return summary.failed == 0 ? kExitSuccess : kExitFileFailed;
}

std::size_t BatchWorkers(const BatchSettings& settings, std::size_t count) {
    return std::min<std::size_t>(std::max(settings.jobs, 1u), count);
}

BatchSummary RunBatch(std::size_t count, const std::function<JobOutcome(std::size_t)>& job,
                      const BatchSettings& settings, std::ostream& out, std::ostream& err) {
    return RunBatch(count, WorkerJob([&](std::size_t index, std::size_t) { return job(index); }), settings, out, err);
}

BatchSummary RunBatch(std::size_t count, const WorkerJob& job, const BatchSettings& settings, std::ostream& out,
                      std::ostream& err) {
    // Files never started stay Interrupted.
    std::vector<JobOutcome> outcomes(count);
    for (JobOutcome& outcome : outcomes) outcome.status = JobOutcome::Status::Interrupted;
    Console console(err, settings.progressBar, count);
    std::atomic<std::size_t> next{0};
    auto worker = [&](std::size_t number) {
        for (std::size_t index = next++; index < count && !files::InterruptRequested(); index = next++) {
            outcomes[index] = job(index, number);
            // Notes go the way failures do, clear of the bar.
            for (const std::string& line : outcomes[index].noteLines) console.Failure(line);
            if (outcomes[index].status == JobOutcome::Status::Failed) {
                console.Failure(outcomes[index].errorLine);
            }
            console.Finished();
        }
    };

    const std::size_t threads = BatchWorkers(settings, count);
    std::vector<std::thread> pool;
    for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(worker, i);
    worker(0);
    for (std::thread& thread : pool) thread.join();
    console.Close();

    BatchSummary summary;
    summary.total = count;
    for (const JobOutcome& outcome : outcomes) {
        out << outcome.report;
        switch (outcome.status) {
            case JobOutcome::Status::Done:
                ++summary.done;
                break;
            case JobOutcome::Status::Untouched:
                ++summary.untouched;
                break;
            case JobOutcome::Status::Failed:
                ++summary.failed;
                break;
            case JobOutcome::Status::Interrupted:
                summary.interrupted = true;
                break;
        }
    }
    out.flush();
    return summary;
}

}  // namespace zuzuviz::cli
