// `enhance --report`: the page `zuzuviz report` writes (report_command.cpp),
// of what a file command did.
#ifndef ZUZUVIZ_CLI_REPORT_REPORT_COMMAND_H
#define ZUZUVIZ_CLI_REPORT_REPORT_COMMAND_H

#include <iosfwd>
#include <string>

#include "cli/batch/file_batch.h"
#include "cli/report/report_builder.h"

namespace zuzuviz::cli {

// Runs a file command as RunFileCommand does and writes the page of what
// it did to `reportPath` (FILE.html; replaced only with `force`).
int RunFileCommandWithReport(FileSettings files, const ContextOperation& operation, const ReportTriage& triage,
                             const std::string& reportPath, bool force, std::ostream& out, std::ostream& err);

}  // namespace zuzuviz::cli

#endif
