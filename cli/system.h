// The few operating-system services the tool needs beyond standard C++,
// one source per platform (posix/system.cpp here).
#ifndef ZUZUVIZ_CLI_SYSTEM_H
#define ZUZUVIZ_CLI_SYSTEM_H

#include <string>

namespace zuzuviz::cli {

// Whether standard error is a terminal (for the progress bar).
bool StandardErrorIsTerminal();

// Flushes a written file, or a folder's entries, to the disk; false when
// the system refuses.
bool SyncFile(const std::string& path);
bool SyncFolder(const std::string& path);

}  // namespace zuzuviz::cli

#endif
