// The commands that work on files: each input is read, run through one
// operation and written safely, several at once; and the statistics, the
// comparison plot and the demo built on the same steps.
#ifndef ZUZUVIZ_CLI_FILE_COMMANDS_H
#define ZUZUVIZ_CLI_FILE_COMMANDS_H

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch_runner.h"
#include "cli/operations.h"
#include "cli/working_area.h"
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

using PictureOperation = std::function<OperationResult(codecs::Picture&)>;
// An operation told the threads it may use and given its worker's area.
using ContextOperation = std::function<OperationResult(codecs::Picture&, const JobContext&)>;

// Returns the exit status.
int RunFileCommand(const FileSettings& settings, const PictureOperation& operation, std::ostream& out,
                   std::ostream& err);
// The same; `earlier` holds what an earlier pass over the same inputs
// failed (already said), for the summary line and the exit status.
int RunFileCommand(const FileSettings& settings, const ContextOperation& operation, std::ostream& out,
                   std::ostream& err, const BatchSummary& earlier = BatchSummary());

// How the tool runs a batch of `inputs` files at `jobs` at once.
BatchSettings FileBatch(unsigned jobs, std::size_t inputs, const char* doneWord);

struct StatsSettings {
    std::vector<std::string> inputs;
    ToneSettings tone;  // its level is the statistics' level
    bool json = false;
    std::string plot;  // a comparison sheet of the enhancement at `level`
    bool force = false;
    unsigned jobs = 1;
    codecs::DecodeOptions decode;
};
int RunStatsCommand(const StatsSettings& settings, std::ostream& out, std::ostream& err);

int RunDemo(const std::string& folder, std::ostream& out, std::ostream& err);

}  // namespace zuzuviz::cli

#endif
