// `zuzuviz report`: a batch contact sheet, one HTML page of what the
// stretch finds and would do in each file; and `enhance --report`, the
// same page of what it did.
#ifndef ZUZUVIZ_CLI_REPORT_COMMAND_H
#define ZUZUVIZ_CLI_REPORT_COMMAND_H

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/file_commands.h"
#include "cli/report_builder.h"

namespace zuzuviz::cli {

struct ReportSettings {
    std::vector<std::string> inputs;
    std::string outDir;  // the page is DIR/report.html
    std::string output;  // or this file
    bool force = false;
    unsigned jobs = 1;
    codecs::DecodeOptions decode;
    ReportTriage triage;
};

constexpr char kReportPageName[] = "report.html";

// Returns the exit status; the page is written unless the run was
// interrupted, and names the files that failed.
int RunReportCommand(const ReportSettings& settings, std::ostream& out, std::ostream& err);

// The verdicts of `enhance --report` follow enhance's own triage; without
// one, the photographic range rule at its default sorts the page.
ReportTriage TriageOf(const EnhanceSettings& enhance);

// Runs a file command as RunFileCommand does and writes the page of what
// it did to `reportPath` (FILE.html; replaced only with `force`).
int RunFileCommandWithReport(FileSettings files, const ContextOperation& operation, const ReportTriage& triage,
                             const std::string& reportPath, bool force, std::ostream& out, std::ostream& err);

}  // namespace zuzuviz::cli

#endif
