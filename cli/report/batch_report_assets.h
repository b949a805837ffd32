// The batch report page's style sheet and script, inlined into every page.
#ifndef ZUZUVIZ_CLI_REPORT_BATCH_REPORT_ASSETS_H
#define ZUZUVIZ_CLI_REPORT_BATCH_REPORT_ASSETS_H

namespace zuzuviz::cli {

extern const char kReportStyle[];
// Sorts and filters the rows of table#files by their data-name,
// data-range, data-verdict and data-order attributes, from the controls
// #sort, #verdict and #max-range; the state is kept in the page's URL
// fragment (#sort=range-up&verdict=ok&max=60), so a view can be reloaded.
extern const char kReportScript[];

}  // namespace zuzuviz::cli

#endif
