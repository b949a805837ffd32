// The few operating-system services the tool needs beyond standard C++,
// one source per platform (posix/system.cpp here).
#ifndef ZUZUVIZ_CLI_SYSTEM_H
#define ZUZUVIZ_CLI_SYSTEM_H

#include <string>
#include <system_error>

namespace zuzuviz::cli {

// Whether standard error is a terminal (for the progress bar).
bool StandardErrorIsTerminal();

// Flushes a written file, or a folder's entries, to the disk; false when
// the system refuses.
bool SyncFile(const std::string& path);
bool SyncFolder(const std::string& path);

// A file with no name in a folder: if the process ends before it is
// linked, by a crash or a kill, the system frees it and nothing is left.
// Closing it without linking throws its data away.
class UnnamedFile {
  public:
    UnnamedFile() = default;
    ~UnnamedFile();
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    // Opens one in `folder`.  Fails where the file system cannot hold such
    // files (or no path can reach it again); callers then fall back to a
    // named file.
    std::error_code Open(const std::string& folder);
    bool IsOpen() const { return descriptor_ >= 0; }
    // A path by which a writer opens the file again to write it whole.
    const std::string& Path() const { return path_; }
    std::error_code Sync();
    // Gives the file the name `target`; fails with file_exists, and leaves
    // that file alone, when the name is taken.
    std::error_code LinkAs(const std::string& target);
    void Close();

  private:
    int descriptor_ = -1;
    std::string path_;
};

// For tests: make UnnamedFile::Open refuse as a file system without such
// files does, so that the named fallback runs.
void RefuseUnnamedFilesForTesting(bool refuse);

// Whether an error says that the disk, or the user's quota on it, is full.
bool IsDiskFull(const std::error_code& error);
bool IsQuotaExceeded(const std::error_code& error);
// The error the last failed system call of this thread left (errno).
std::error_code LastSystemError();
void ClearLastSystemError();

// SIGINT, SIGTERM and SIGHUP (those not ignored when the tool started)
// only set a flag from then on, which long runs poll: a batch stops taking
// files, writers abandon their temporary files.  A second signal of the
// same kind ends the process at once.
void CatchInterrupts();
bool InterruptRequested();
// For tests: as if a signal had come, and back to none.
void RequestInterruptForTesting();
void ClearInterruptForTesting();

}  // namespace zuzuviz::cli

#endif
