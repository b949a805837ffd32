// The batch every command that writes pictures runs: each input is read,
// run through one operation and written safely, several at once.
#ifndef ZUZUVIZ_CLI_BATCH_FILE_BATCH_H
#define ZUZUVIZ_CLI_BATCH_FILE_BATCH_H

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch/batch_runner.h"
#include "cli/batch/operation.h"
#include "cli/batch/working_area.h"
#include "codecs/codec_status.h"
#include "files/files.h"

namespace zuzuviz::cli {

// Sees each file of a batch as it goes (enhance --report), from the
// batch's threads: each call is about one file, never two at once.
class FileObserver {
  public:
    virtual ~FileObserver() = default;
    virtual void Read(std::size_t index, codecs::Picture& picture) = 0;
    virtual void Operated(std::size_t index, const codecs::Picture& picture) = 0;
    virtual void Finished(std::size_t index, const JobOutcome& outcome) = 0;
    // The file's result was written to `path`.
    virtual void Written(std::size_t /*index*/, const std::string& /*path*/) {}
};

// Where the outputs go (files::OutputOptions), and how files are read,
// written and run.
struct FileSettings : files::OutputOptions {
    unsigned jobs = 1;
    files::EncoderSettings encoder;
    codecs::DecodeOptions decode;
    FileObserver* observer = nullptr;
    // Read and run the operation, which says what it would do; no output
    // is planned or written.
    bool dryRun = false;
};

// Returns the exit status.
int RunFileCommand(const FileSettings& settings, const PictureOperation& operation, std::ostream& out,
                   std::ostream& err);
// The same; `earlier` holds what an earlier pass over the same inputs
// failed (already said), for the summary line and the exit status.
int RunFileCommand(const FileSettings& settings, const ContextOperation& operation, std::ostream& out,
                   std::ostream& err, const BatchSummary& earlier = BatchSummary());

// The outcome of a job that failed with `error`, keeping what `outcome`
// holds; an Interrupted one has no line of its own (the batch says it once).
JobOutcome FailedJob(const std::string& file, const files::ToolError& error, JobOutcome outcome = JobOutcome());

// Adds "zuzuviz: FILE: NOTE" to the outcome for what the decoder or the
// encoder noted about a file.
void AddNoteLines(const std::string& file, const std::vector<std::string>& notes, JobOutcome& outcome);

// How the tool runs a batch of `inputs` files at `jobs` at once.
BatchSettings FileBatch(unsigned jobs, std::size_t inputs, const char* doneWord);

}  // namespace zuzuviz::cli

#endif
