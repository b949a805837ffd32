// The pictures the levels page works on, each named by its place on the
// command line: loaded once (a proxy of at most kProxySide pixels a side
// for the previews, and the histogram of the whole picture for the
// automatic points), previewed on the proxy, and saved full size beside
// the original under a fresh name.  No path ever comes from a request.
#ifndef ZUZUVIZ_CLI_SERVE_LEVELS_SESSION_H
#define ZUZUVIZ_CLI_SERVE_LEVELS_SESSION_H

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/serve/levels_recipe.h"
#include "cli/sheets/sheet_data.h"
#include "codecs/codec_status.h"
#include "codecs/picture.h"
#include "files/messages.h"

namespace zuzuviz::cli {

constexpr std::uint32_t kProxySide = 1024;

struct LevelsFile {
    std::string path;                       // as given on the command line
    std::string name;                       // its file name, for the page
    std::optional<files::ToolError> error;  // why it could not be loaded
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned bits = 8;
    unsigned channels = 3;
    codecs::Picture proxy;  // 8-bit RGB
    std::vector<std::uint8_t> proxyJpeg;
    toolbox::Histogram histogram;   // of the whole picture, at its depth
    toolbox::Histogram histogram8;  // the same on 256 levels, for the proxy's curves
    Histogram shown;                // and as the page draws it
};

struct LevelsPreview {
    std::vector<std::uint8_t> jpeg;  // the proxy through the curves
    Histogram histogram{};           // of the proxy after them
    StretchPoints points;
    Curves curves{};
    double milliseconds = 0;  // to build, apply, count and encode
};

// A failure to answer: `recipeFault` when the request was wrong.
struct LevelsProblem {
    bool recipeFault = false;
    std::string message;
};

class LevelsSession {
  public:
    LevelsSession(std::vector<std::string> paths, codecs::DecodeOptions decode);

    // Loads every file, `jobs` at once; says each failure on `err`.
    // Returns how many loaded.
    std::size_t Load(unsigned jobs, std::ostream& err);

    std::size_t Count() const { return files_.size(); }
    const LevelsFile& File(std::size_t index) const { return files_[index]; }

    std::optional<LevelsProblem> Preview(std::size_t index, const LevelsRecipe& recipe, LevelsPreview& preview) const;
    // Reads the original again, applies the recipe at its depth and writes
    // NAME-levels.EXT beside it (NAME-levels-2.EXT... when that exists),
    // in its own format.  `saved` is the file name written.
    std::optional<LevelsProblem> Save(std::size_t index, const LevelsRecipe& recipe, std::string& saved) const;
    // The curves at the picture's depth as NAME-levels.json and .cube (JSON
    // alone for luminance curves, which no .cube can hold).
    std::optional<LevelsProblem> SaveCurve(std::size_t index, const LevelsRecipe& recipe,
                                           std::vector<std::string>& saved) const;

  private:
    std::vector<LevelsFile> files_;
    codecs::DecodeOptions decode_;
};

// The name beside `path` for the n-th try (1, 2...): its stem, "-levels",
// "-n" from the second try on, and `extension` (with its dot).
std::string LevelsName(const std::string& path, int attempt, const std::string& extension);

}  // namespace zuzuviz::cli

#endif
