#include "files/system.h"

#include "files/files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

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

void RefuseUnnamedFilesForTesting(bool refuse) { unnamedFilesRefused.store(refuse); }

bool IsDiskFull(const std::error_code& error) { return error == std::errc::no_space_on_device; }

bool IsQuotaExceeded(const std::error_code& error) {
    return error == std::error_condition(EDQUOT, std::generic_category());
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
