// The few operating-system services the file layer needs beyond standard
// C++, one source per platform (posix/system.cpp here).  Its own: the
// interrupts the tool polls are declared in files.h.
#ifndef ZUZUVIZ_FILES_SYSTEM_H
#define ZUZUVIZ_FILES_SYSTEM_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

namespace zuzuviz::files {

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
    // Marks the file as this process's own until it is closed or the
    // process ends (see RemoveUnheldFiles); call before naming it.
    std::error_code Hold();
    // Gives the file the name `target`; fails with file_exists, and leaves
    // that file alone, when the name is taken.
    std::error_code LinkAs(const std::string& target);
    void Close();

  private:
    int descriptor_ = -1;
    std::string path_;
};

// A file read by ranges, from any number of threads at once, without
// reading it whole.
class RangeReadFile {
  public:
    RangeReadFile() = default;
    ~RangeReadFile();
    RangeReadFile(const RangeReadFile&) = delete;
    RangeReadFile& operator=(const RangeReadFile&) = delete;
    std::error_code Open(const std::string& path);
    std::uint64_t Size() const { return size_; }
    // Up to `size` bytes from `offset`; how many were read, fewer only at
    // the end of the file or on an error.
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;

  private:
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
};

// A file written by ranges: created, or emptied when it exists, as
// fopen's "wb" does.  The first failure is kept, and left as the last
// system error by Close.
class RangeWriteFile {
  public:
    RangeWriteFile() = default;
    ~RangeWriteFile();
    RangeWriteFile(const RangeWriteFile&) = delete;
    RangeWriteFile& operator=(const RangeWriteFile&) = delete;
    std::error_code Open(const std::string& path);
    // All of `size` bytes at `offset`; false on failure.
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    // False when a write or the close failed.
    bool Close();

  private:
    int descriptor_ = -1;
    int failure_ = 0;
};

// A new file, created only where no file of that name exists, held as
// UnnamedFile::Hold holds one for as long as this object lives.
class HeldNewFile {
  public:
    HeldNewFile() = default;
    ~HeldNewFile();
    HeldNewFile(const HeldNewFile&) = delete;
    HeldNewFile& operator=(const HeldNewFile&) = delete;

    // Fails with file_exists when the name is taken, leaving that file alone.
    std::error_code Create(const std::string& path);

  private:
    int descriptor_ = -1;
};

// Removes the files of `folder` whose names `isTemporaryName` accepts and
// that were left by a process of this user that has ended: no live process
// holds them.  Where the file system cannot tell (no locks), only files
// untouched for an hour are taken for left.  Returns how many it removed.
std::size_t RemoveUnheldFiles(const std::string& folder,
                              const std::function<bool(const std::string&)>& isTemporaryName);

// For tests: make UnnamedFile::Open refuse as a file system without such
// files does, so that the named fallback runs.
void RefuseUnnamedFilesForTesting(bool refuse);

// Whether an error says that the disk, or the user's quota on it, is full.
bool IsDiskFull(const std::error_code& error);
bool IsQuotaExceeded(const std::error_code& error);
// The error the last failed system call of this thread left (errno).
std::error_code LastSystemError();
void ClearLastSystemError();

// For tests: as if a signal had come, and back to none.
void RequestInterruptForTesting();
void ClearInterruptForTesting();

}  // namespace zuzuviz::files

#endif
