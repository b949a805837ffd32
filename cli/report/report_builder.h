// What the batch report says of each file, gathered as a batch runs: its
// thumbnails before and after, histogram, points, range and verdict, and
// any error; and the page written at the end.  Shared by `report`, which
// only looks, and `enhance --report`, which shows what it did.
#ifndef ZUZUVIZ_CLI_REPORT_REPORT_BUILDER_H
#define ZUZUVIZ_CLI_REPORT_REPORT_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/batch/batch_runner.h"
#include "cli/report/batch_report.h"
#include "codecs/picture.h"
#include "files/messages.h"

namespace zuzuviz::cli {

// The photographic triage's threshold when none is asked for: the range
// under which a photograph looks washed out.
constexpr int kDefaultLowRange = 200;
constexpr std::uint32_t kReportThumbnailSide = 160;

// How files are measured and sorted: the stretch at `level` (its points
// and curves), and the verdict "low range" under `lowRange` levels, or
// with `lowContrast` the library's low-contrast test, "ok" otherwise, or
// "cast" where the channels' own points lie kCastSpread levels apart.
struct ReportTriage {
    std::uint16_t level = 5;
    bool perChannel = false;
    bool lowContrast = false;
    int lowRange = kDefaultLowRange;
    bool detectBorders = true;  // frame bars left out of the count, and named
};

// The settings in plain words for the page's header.
std::string DescribeReportTriage(const ReportTriage& triage);

// The report's entries, one per input; each job fills its own, so jobs on
// several threads need no lock.
class ReportBuilder {
  public:
    ReportBuilder(const std::vector<std::string>& inputs, ReportTriage triage);

    // The picture as read: its thumbnail, histogram, points and verdict.
    // `withAfter` also shows it after the stretch (for `report`, which
    // writes no picture).  Returns a problem to fail the file with.
    std::optional<files::ToolError> Read(std::size_t index, codecs::Picture& picture, bool withAfter);
    // The picture as it is to be written, for its after thumbnail.
    void Operated(std::size_t index, const codecs::Picture& picture);
    // Where the file's result went.
    void Written(std::size_t index, const std::string& path);
    // The job's outcome: its error, or what was done ("enhanced", "left
    // untouched...").
    void Finished(std::size_t index, const JobOutcome& outcome, const std::string& done);

    // Writes the page to `path` through the file layer's safe output.
    std::optional<files::ToolError> Write(const std::string& title, const std::string& path, bool mayReplace) const;

  private:
    ReportTriage triage_;
    std::vector<std::string> inputs_;
    std::vector<ReportEntry> entries_;
};

// The thumbnail of a picture of any layout as a JPEG file: fitted into
// side x side by the tool's area resampling (never enlarged), 8-bit RGB.
std::optional<files::ToolError> Thumbnail(const codecs::Picture& picture, std::uint32_t side,
                                          std::vector<std::uint8_t>& jpeg);

}  // namespace zuzuviz::cli

#endif
