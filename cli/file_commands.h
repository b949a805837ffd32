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
#include "cli/picture_files.h"
#include "cli/working_area.h"
#include "codecs/codec_status.h"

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

struct FileSettings {
    std::vector<std::string> inputs;
    std::string output;  // -o: the one input's output
    std::string outDir;  // --out-dir: each input's file name in this folder
    std::string format;  // --format: the extension of --out-dir outputs
    bool inPlace = false;
    bool force = false;
    unsigned jobs = 1;
    EncoderSettings encoder;
    codecs::DecodeOptions decode;
    FileObserver* observer = nullptr;
    // Read and run the operation, which says what it would do; no output
    // is planned or written.
    bool dryRun = false;
};

using PictureOperation = std::function<OperationResult(codecs::Picture&)>;
// An operation told the threads it may use and given its worker's area.
using ContextOperation = std::function<OperationResult(codecs::Picture&, const JobContext&)>;

// Where each input goes; a usage message when the options do not fit
// together (no output named, -o with several inputs...).
struct OutputTarget {
    std::string path;
    std::optional<ToolError> error;  // this input cannot be written there
};
std::optional<std::string> PlanOutputs(const FileSettings& settings, std::vector<OutputTarget>& targets);

// Returns the exit status.
int RunFileCommand(const FileSettings& settings, const PictureOperation& operation, std::ostream& out,
                   std::ostream& err);
// The same; `earlier` holds what an earlier pass over the same inputs
// failed (already said), for the summary line and the exit status.
int RunFileCommand(const FileSettings& settings, const ContextOperation& operation, std::ostream& out,
                   std::ostream& err, const BatchSummary& earlier = BatchSummary());

// Writes the picture to `path` in the format its extension names, through
// the tool's safe output; `encoded` (may be null) holds the encoded bytes.
std::optional<ToolError> WritePictureSafely(const codecs::Picture& picture, const std::string& path, bool mayReplace,
                                            const EncoderSettings& encoder, std::vector<std::string>* notes = nullptr,
                                            codecs::ByteBuffer* encoded = nullptr);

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
