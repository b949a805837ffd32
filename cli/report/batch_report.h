// The batch report: one self-contained HTML page for a batch of files,
// each with its thumbnails before and after, a histogram sparkline, its
// black and white points and range, the triage verdict and any error,
// sortable and filterable by range and verdict in the page itself.
#ifndef ZUZUVIZ_CLI_REPORT_BATCH_REPORT_H
#define ZUZUVIZ_CLI_REPORT_BATCH_REPORT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/sheets/sheet_data.h"

namespace zuzuviz::cli {

struct ReportEntry {
    std::string fileName;
    // Encoded JPEG or PNG files, shown as data: URIs; empty (or neither)
    // shows "no picture".
    std::vector<std::uint8_t> beforeImage;
    std::vector<std::uint8_t> afterImage;
    std::optional<Histogram> histogram;   // of the picture before
    std::optional<StretchPoints> points;  // none when no stretch was found
    std::string verdict;                  // a short word: "ok", "low range", "skipped", "failed"
    std::string reason;                   // such as "low range: 41 levels"
    std::string error;                    // empty when there was none
    // How far apart the channels' own points are (the largest gap between
    // their black points or between their white points); from kCastSpread
    // on, a colour cast.
    std::optional<int> castSpread;
    std::string output;  // where the file's result was written, if anywhere
};

constexpr int kCastSpread = 40;

struct ReportPage {
    std::string title;     // such as "zuzuviz report"
    std::string settings;  // the settings in plain words
    std::vector<ReportEntry> entries;
};

// A file's range: white - black, or with points per channel the smallest
// channel's; none without points.  Sorting and filtering use this figure.
std::optional<int> ReportRange(const StretchPoints& points);

// The whole page, UTF-8.  It loads nothing: the pictures are data: URIs,
// the style and script are inline, and its Content-Security-Policy allows
// no other source, so it opens offline and no text from a file becomes
// markup or script.
std::string BatchReportHtml(const ReportPage& page);

}  // namespace zuzuviz::cli

#endif
