#include "files/system.h"

#include "files/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

namespace zuzuviz::files {
namespace {

bool SyncPath(const std::string& path, int flags) {
    const int descriptor = open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool synced = fsync(descriptor) == 0;
    close(descriptor);
    return synced;
}

std::error_code ErrorOf(int code) { return std::error_code(code, std::generic_category()); }

std::atomic<bool> unnamedFilesRefused{false};

// Set from the signal handler: only lock-free atomics may be touched there.
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal flag must be lock-free");

extern "C" void NoteInterrupt(int) { interruptRequested.store(true); }

void CatchSignal(int signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0) return;
    // A signal ignored at the start (nohup, a background job) stays ignored.
    if (current.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    // Restarted calls keep the codecs' reads and writes from failing with
    // EINTR; the handler is reset to the default by its first signal, so a
    // second one ends a run that takes too long to wind down.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

// An exclusive lock on the open file: the system drops it when the last
// descriptor of this opening closes, so also when the process is killed.
std::error_code LockExclusively(int descriptor) {
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return ErrorOf(errno);
    }
    return std::error_code();
}

// Files a lock cannot speak for are taken for left after this long.
constexpr std::time_t kUnlockableAge = 60 * 60;

// Whether the file open as `descriptor` is one that an ended process of
// this user left; if so, it stays locked by this opening.
bool LeftByEndedProcess(int descriptor) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) return false;
    const std::error_code locked = LockExclusively(descriptor);
    if (!locked) return true;  // nobody holds it
    if (locked == std::errc::resource_unavailable_try_again || locked == std::errc::operation_would_block) {
        return false;  // its writer is at work
    }
    return std::time(nullptr) - status.st_ctime > kUnlockableAge;
}

}  // namespace

bool SyncFile(const std::string& path) { return SyncPath(path, O_RDONLY); }

bool SyncFolder(const std::string& path) { return SyncPath(path, O_RDONLY | O_DIRECTORY); }

UnnamedFile::~UnnamedFile() { Close(); }

std::error_code UnnamedFile::Open(const std::string& folder) {
    Close();
#ifdef O_TMPFILE
    if (unnamedFilesRefused.load()) return ErrorOf(EOPNOTSUPP);
    // Without O_EXCL, so that the file can be given a name later.
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    // Systems without unnamed files take the named road.
    (void)folder;
    const int descriptor = -1;
    errno = EOPNOTSUPP;
#endif
    if (descriptor < 0) return ErrorOf(errno);
    const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        // No /proc: writers could not reach the file.
        const int reason = errno;
        close(descriptor);
        return ErrorOf(reason);
    }
    descriptor_ = descriptor;
    path_ = path;
    return std::error_code();
}

std::error_code UnnamedFile::Sync() {
    if (descriptor_ < 0) return ErrorOf(EBADF);
    return fsync(descriptor_) == 0 ? std::error_code() : ErrorOf(errno);
}

std::error_code UnnamedFile::Hold() {
    if (descriptor_ < 0) return ErrorOf(EBADF);
    return LockExclusively(descriptor_);
}

std::error_code UnnamedFile::LinkAs(const std::string& target) {
    if (descriptor_ < 0) return ErrorOf(EBADF);
    // linkat never replaces: a name that exists fails with EEXIST.
    if (linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return ErrorOf(errno);
    }
    return std::error_code();
}

void UnnamedFile::Close() {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
    path_.clear();
}

HeldNewFile::~HeldNewFile() {
    if (descriptor_ >= 0) close(descriptor_);
}

std::error_code HeldNewFile::Create(const std::string& path) {
    const int descriptor = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) return ErrorOf(errno);
    // Where locks are not to be had the file is still new and ours; a later
    // run then goes by its age.
    (void)LockExclusively(descriptor);
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = descriptor;
    return std::error_code();
}

std::size_t RemoveUnheldFiles(const std::string& folder,
                              const std::function<bool(const std::string&)>& isTemporaryName) {
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) return 0;
    const int folderDescriptor = dirfd(entries);
    std::size_t removed = 0;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name)) continue;
        // Not followed if a link, not waited on if a pipe.
        const int descriptor =
            openat(folderDescriptor, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0) continue;
        struct stat opened {};
        struct stat named {};
        // Removed only while the name still leads to the file judged.
        if (LeftByEndedProcess(descriptor) && fstat(descriptor, &opened) == 0 &&
            fstatat(folderDescriptor, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
            unlinkat(folderDescriptor, name.c_str(), 0) == 0) {
            ++removed;
        }
        close(descriptor);
    }
    closedir(entries);
    return removed;
}

void RefuseUnnamedFilesForTesting(bool refuse) { unnamedFilesRefused.store(refuse); }

bool IsDiskFull(const std::error_code& error) { return error == std::errc::no_space_on_device; }

bool IsQuotaExceeded(const std::error_code& error) {
    return error == std::error_condition(EDQUOT, std::generic_category());
}

RangeReadFile::~RangeReadFile() {
    if (descriptor_ >= 0) close(descriptor_);
}

std::error_code RangeReadFile::Open(const std::string& path) {
    descriptor_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) return ErrorOf(errno);
    struct stat status {};
    if (fstat(descriptor_, &status) != 0) return ErrorOf(errno);
    size_ = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    return std::error_code();
}

std::size_t RangeReadFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    std::size_t done = 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (done < size) {
        if (offset + done > static_cast<std::uint64_t>(INT64_MAX)) break;
        const ssize_t read = pread(descriptor_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) break;
        done += static_cast<std::size_t>(read);
    }
    return done;
}

RangeWriteFile::~RangeWriteFile() { Close(); }

std::error_code RangeWriteFile::Open(const std::string& path) {
    descriptor_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return descriptor_ < 0 ? ErrorOf(errno) : std::error_code();
}

bool RangeWriteFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (descriptor_ < 0 || failure_ != 0) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        if (offset + done > static_cast<std::uint64_t>(INT64_MAX)) {
            failure_ = EFBIG;
            return false;
        }
        const ssize_t written = pwrite(descriptor_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failure_ = written < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool RangeWriteFile::Close() {
    if (descriptor_ >= 0) {
        if (close(descriptor_) != 0 && failure_ == 0) failure_ = errno;
        descriptor_ = -1;
    }
    if (failure_ != 0) errno = failure_;
    return failure_ == 0;
}

std::error_code LastSystemError() { return ErrorOf(errno); }

void ClearLastSystemError() { errno = 0; }

void CatchInterrupts() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) CatchSignal(signal);
}

bool InterruptRequested() { return interruptRequested.load(); }

void RequestInterruptForTesting() { interruptRequested.store(true); }

void ClearInterruptForTesting() { interruptRequested.store(false); }

}  // namespace zuzuviz::files
