// The pictures the levels page works on, each named by its place on the
// command line: loaded once (a proxy of at most kProxySide pixels a side
// for the previews, and the histogram of the whole picture for the
// automatic points) and again when the file changes and the page asks for
// the list, previewed on the proxy, cropped at full resolution for 1:1, and
// saved full size beside the original under a fresh name.  No path ever
// comes from a request.  Requests come on several threads: each file is
// replaced whole, and a request keeps the one it started with.
#ifndef ZUZUVIZ_CLI_SERVE_LEVELS_SESSION_H
#define ZUZUVIZ_CLI_SERVE_LEVELS_SESSION_H

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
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
// The largest crop a request may ask for, in pixels: a big screen's worth.
constexpr std::uint64_t kMaxCropPixels = 4096ull * 4096ull;

// What a file on disk was when it was read: a change of either means it
// was replaced.
struct FileStamp {
    std::uint64_t bytes = 0;
    std::int64_t modified = 0;  // nanoseconds of the file system's clock
    bool operator==(const FileStamp& other) const { return bytes == other.bytes && modified == other.modified; }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

struct LevelsFile {
    std::string path;                       // as given on the command line
    std::string name;                       // its file name, for the page
    std::optional<files::ToolError> error;  // why it could not be loaded
    std::vector<std::string> warnings;      // damage read past with --accept-damaged
    FileStamp stamp;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned bits = 8;
    unsigned channels = 3;
    codecs::Picture proxy;  // 8-bit RGB
    std::vector<std::uint8_t> proxyJpeg;
    toolbox::Histogram histogram;   // of the whole picture, at its depth
    toolbox::Histogram histogram8;  // the same on 256 levels, for the proxy's curves
    Histogram shown;                // and as the page draws it
    std::string frame;              // the frame the automatic points leave out, in words
};

// Pixels of the preview the curves send to 0 or to the top in any channel.
struct ClippedPixels {
    std::uint64_t black = 0;
    std::uint64_t white = 0;
    std::uint64_t pixels = 0;
};

struct LevelsPreview {
    std::vector<std::uint8_t> jpeg;  // the proxy through the curves
    Histogram histogram{};           // of the proxy after them
    StretchPoints points;
    Curves curves{};
    ClippedPixels clipped;
    double milliseconds = 0;  // to build, apply, count and encode
    // Automatic points: the frame left out, and points that sit on a spike.
    std::vector<std::string> warnings;
};

// An area of a picture in its own pixels, 0, 0 at the top left.
struct CropArea {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A failure to answer: `recipeFault` when the request was wrong, `changed`
// when the file is no longer the one loaded.
struct LevelsProblem {
    bool recipeFault = false;
    std::string message;
    bool changed = false;
};

// What Apply to all did with one file.
struct AppliedFile {
    std::string name;
    std::string saved;  // the file name written; empty when not saved
    std::string error;
};

class LevelsSession {
  public:
    LevelsSession(std::vector<std::string> paths, codecs::DecodeOptions decode);

    // Loads every file, `jobs` at once; says each failure on `err`.
    // Returns how many loaded.
    std::size_t Load(unsigned jobs, std::ostream& err);
    // Loads again the files changed on disk since they were loaded.
    void Refresh();

    std::size_t Count() const { return files_.size(); }
    std::shared_ptr<const LevelsFile> File(std::size_t index) const;

    std::optional<LevelsProblem> Preview(std::size_t index, const LevelsRecipe& recipe, LevelsPreview& preview) const;
    // The area of the picture at full resolution as a JPEG, through the
    // recipe's curves when given (what Save would write there).
    std::optional<LevelsProblem> Crop(std::size_t index, const LevelsRecipe* recipe, const CropArea& area,
                                      std::vector<std::uint8_t>& jpeg) const;
    // Reads the original again, applies the recipe at its depth and writes
    // NAME-levels.EXT beside it (NAME-levels-2.EXT... when that exists),
    // in its own format.  `saved` is the file name written.  Refused when
    // the file changed since it was loaded.
    std::optional<LevelsProblem> Save(std::size_t index, const LevelsRecipe& recipe, std::string& saved) const;
    // The curves at the picture's depth as NAME-levels.json and .cube (JSON
    // alone for luminance curves, which no .cube can hold).
    std::optional<LevelsProblem> SaveCurve(std::size_t index, const LevelsRecipe& recipe,
                                           std::vector<std::string>& saved) const;
    // The curves of picture `index` saved on every picture, each on its own:
    // levels at each picture's depth; Auto's curves, found on `index`, on
    // the pictures of its depth.
    std::vector<AppliedFile> ApplyToAll(std::size_t index, const LevelsRecipe& recipe) const;

  private:
    // The curves, then the recipe's equalisation, on the original; written
    // beside it.
    std::optional<LevelsProblem> SaveWith(const LevelsFile& file, const zuzuviz_curves& curves,
                                          const LevelsRecipe& recipe, std::string& saved) const;

    std::vector<std::shared_ptr<const LevelsFile>> files_;
    codecs::DecodeOptions decode_;
    mutable std::mutex filesMutex_;
    // The last picture cropped, whole and ready for the toolbox: 1:1 asks
    // for many crops of one picture.
    mutable std::mutex fullMutex_;
    mutable std::shared_ptr<const LevelsFile> fullOf_;
    mutable std::shared_ptr<const codecs::Picture> full_;
};

// The name beside `path` for the n-th try (1, 2...): its stem, "-levels",
// "-n" from the second try on, and `extension` (with its dot).
std::string LevelsName(const std::string& path, int attempt, const std::string& extension);

// The file's size and time on disk; none when it cannot be read.
std::optional<FileStamp> StampOf(const std::string& path);

}  // namespace zuzuviz::cli

#endif
