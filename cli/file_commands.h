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
};

struct FileSettings {
    std::vector<std::string> inputs;
    std::string output;      // -o: the one input's output
    std::string outDir;      // --out-dir: each input's file name in this folder
    std::string format;      // --format: the extension of --out-dir outputs
    bool inPlace = false;
    bool force = false;
    unsigned jobs = 1;
    EncoderSettings encoder;
    codecs::DecodeOptions decode;
    FileObserver* observer = nullptr;
};

using PictureOperation = std::function<OperationResult(codecs::Picture&)>;

// Where each input goes; a usage message when the options do not fit
// together (no output named, -o with several inputs...).
struct OutputTarget {
    std::string path;
    std::optional<ToolError> error;  // this input cannot be written there
};
std::optional<std::string> PlanOutputs(const FileSettings& settings,
                                       std::vector<OutputTarget>& targets);

// Returns the exit status.
int RunFileCommand(const FileSettings& settings, const PictureOperation& operation,
                   std::ostream& out, std::ostream& err);

struct StatsSettings {
    std::vector<std::string> inputs;
    std::uint16_t level = 5;
    bool perChannel = false;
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
