// Runs one job per input file on several threads (the library keeps no
// state, so each thread works on its own picture), reports failures on
// stderr as they happen, draws a progress bar when stderr is a terminal,
// and prints each job's report on stdout in input order.  An interrupt
// stops it taking files; the jobs under way finish or abandon their work.
#ifndef ZUZUVIZ_CLI_BATCH_BATCH_RUNNER_H
#define ZUZUVIZ_CLI_BATCH_BATCH_RUNNER_H

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace zuzuviz::cli {

struct JobOutcome {
    // Interrupted: abandoned on an interrupt, nothing written.
    enum class Status { Done, Untouched, Failed, Interrupted } status = Status::Done;
    std::string errorLine;               // for Failed: "zuzuviz: FILE: reason"
    std::string report;                  // printed on stdout after all jobs, in input order
    std::vector<std::string> noteLines;  // "zuzuviz: FILE: note", on stderr as the job ends
};

struct BatchSummary {
    std::size_t done = 0;
    std::size_t untouched = 0;
    std::size_t failed = 0;
    std::size_t total = 0;     // the files the batch was given
    bool interrupted = false;  // some were abandoned or never started
    std::size_t finished() const { return done + untouched + failed; }
};

struct BatchSettings {
    unsigned jobs = 1;
    bool progressBar = false;
    std::string doneWord = "written";  // "7 written, 1 failed"
};

// Jobs must not throw.  `out` and `err` receive the reports and the lines.
BatchSummary RunBatch(std::size_t count, const std::function<JobOutcome(std::size_t)>& job,
                      const BatchSettings& settings, std::ostream& out, std::ostream& err);

// The same, each job told which of the BatchWorkers workers runs it
// (0 up), so that a worker can keep its buffers from job to job.
using WorkerJob = std::function<JobOutcome(std::size_t index, std::size_t worker)>;
BatchSummary RunBatch(std::size_t count, const WorkerJob& job, const BatchSettings& settings, std::ostream& out,
                      std::ostream& err);

// The workers RunBatch starts for `count` jobs.
std::size_t BatchWorkers(const BatchSettings& settings, std::size_t count);

// "zuzuviz: 12 files: 10 written, 1 left untouched, 1 failed"
std::string SummaryLine(const BatchSummary& summary, const std::string& doneWord);
// "zuzuviz: interrupted after 3 of 12 files"
std::string InterruptedLine(const BatchSummary& summary);

// Ends a batch: the interrupted line, or the summary line for more than
// one file, on `err`; returns the exit status.
int FinishBatch(const BatchSummary& summary, const std::string& doneWord, std::ostream& err);

}  // namespace zuzuviz::cli

#endif
