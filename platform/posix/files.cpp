// Win32 file calls off Windows: a thread-safe table of open descriptors.
//
// Handles are tokens that are 6 modulo 8, so they are never an address,
// never a global-memory handle (4 modulo 8) and never INVALID_HANDLE_VALUE;
// they are not reused.  A call holds its file by a shared reference, so a
// CloseHandle from another thread cannot close a descriptor under a read.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/test_controls.h"
#include "platform/win32.h"

namespace {

using zuzuviz::test_controls::PlatformCall;
using zuzuviz::test_controls::detail::ConsumeFault;
using zuzuviz::test_controls::detail::ConsumeTransferLimit;

constexpr std::uintptr_t kFirstHandle = 0x20006;
constexpr std::uintptr_t kHandleStep = 8;
// One read() or write() moves at most this much, within every POSIX limit.
constexpr DWORD kLargestChunk = 0x40000000;

class OpenFile {
  public:
    explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
    ~OpenFile() { close(descriptor_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int descriptor() const { return descriptor_; }

  private:
    int descriptor_;
};

class FileTable {
  public:
    HANDLE Add(int descriptor) {
        auto file = std::make_shared<OpenFile>(descriptor);
        std::lock_guard<std::mutex> lock(mutex_);
        const std::uintptr_t handle = nextHandle_;
        nextHandle_ += kHandleStep;
        files_.emplace(handle, std::move(file));
        return reinterpret_cast<HANDLE>(handle);
    }

    std::shared_ptr<OpenFile> Find(HANDLE handle) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = files_.find(reinterpret_cast<std::uintptr_t>(handle));
        return found == files_.end() ? nullptr : found->second;
    }

    // The descriptor closes when the last call holding it is done.
    bool Remove(HANDLE handle) {
        std::shared_ptr<OpenFile> removed;
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = files_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == files_.end()) return false;
        removed = std::move(found->second);
        files_.erase(found);
        return true;
    }

    std::size_t Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return files_.size();
    }

  private:
    std::mutex mutex_;
    std::unordered_map<std::uintptr_t, std::shared_ptr<OpenFile>> files_;
    std::uintptr_t nextHandle_ = kFirstHandle;
};

// Never destroyed: hosts may close files from static destructors of their own.
FileTable& Table() {
    static FileTable* table = new FileTable;
    return *table;
}

// The open() flags for an access and a creation disposition; false for a
// combination Win32 refuses or this layer does not offer.
bool OpenFlags(DWORD access, DWORD disposition, int* flags) {
    const bool reads = (access & GENERIC_READ) != 0;
    const bool writes = (access & GENERIC_WRITE) != 0;
    int result = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
    switch (disposition) {
        case CREATE_NEW:
            result |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            result |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            result |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            result |= O_TRUNC;
            break;
        default:
            return false;
    }
    if ((result & O_TRUNC) != 0 && !writes) return false;
    *flags = result | O_CLOEXEC;
    return true;
}

// Moves up to `count` bytes with `move` (read or write), chunk by chunk,
// until done, at the end of the file, or on an error.  The faults armed for
// `call` take effect here.
template <typename Move>
BOOL Transfer(PlatformCall call, HANDLE handle, bool bufferMissing, DWORD count, LPDWORD moved, LPOVERLAPPED overlapped,
              Move move) {
    if (moved != nullptr) *moved = 0;
    // No asynchronous transfers here.
    if (overlapped != nullptr) return FALSE;
    std::shared_ptr<OpenFile> file = Table().Find(handle);
    if (file == nullptr || (bufferMissing && count != 0)) return FALSE;
    if (ConsumeFault(call)) return FALSE;
    const DWORD allowed = ConsumeTransferLimit(call, count);

    DWORD done = 0;
    BOOL ok = TRUE;
    while (done < allowed) {
        const DWORD chunk = allowed - done < kLargestChunk ? allowed - done : kLargestChunk;
        const ssize_t step = move(file->descriptor(), done, chunk);
        if (step < 0 && errno == EINTR) continue;
        if (step < 0) {
            ok = FALSE;
            break;
        }
        if (step == 0) break;
        done += static_cast<DWORD>(step);
    }
    if (moved != nullptr) *moved = done;
    return ok;
}

// Where a move lands, or false when it lands before the first byte or
// beyond what a position can hold.
bool TargetPosition(int descriptor, std::int64_t distance, DWORD method, std::int64_t* target) {
    std::int64_t base = 0;
    if (method == FILE_CURRENT) {
        const off_t current = lseek(descriptor, 0, SEEK_CUR);
        if (current < 0) return false;
        base = current;
    } else if (method == FILE_END) {
        struct stat status;
        if (fstat(descriptor, &status) != 0) return false;
        base = status.st_size;
    } else if (method != FILE_BEGIN) {
        return false;
    }
    if (distance > 0 && base > std::numeric_limits<std::int64_t>::max() - distance) return false;
    const std::int64_t position = base + distance;
    if (position < 0 || position > std::numeric_limits<off_t>::max()) return false;
    *target = position;
    return true;
}

}  // namespace

extern "C" {

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD /*shareMode*/, LPSECURITY_ATTRIBUTES /*security*/,
                   DWORD creationDisposition, DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
    int flags = 0;
    if (fileName == nullptr || *fileName == '\0' || !OpenFlags(access, creationDisposition, &flags)) {
        return INVALID_HANDLE_VALUE;
    }
    if (ConsumeFault(PlatformCall::CreateFile)) return INVALID_HANDLE_VALUE;

    int descriptor = -1;
    do {
        descriptor = open(fileName, flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return INVALID_HANDLE_VALUE;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(descriptor);
        return INVALID_HANDLE_VALUE;
    }
    return Table().Add(descriptor);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    return Transfer(
        PlatformCall::ReadFile, file, buffer == nullptr, bytesToRead, bytesRead, overlapped,
        [bytes](int descriptor, DWORD offset, DWORD chunk) { return read(descriptor, bytes + offset, chunk); });
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    return Transfer(
        PlatformCall::WriteFile, file, buffer == nullptr, bytesToWrite, bytesWritten, overlapped,
        [bytes](int descriptor, DWORD offset, DWORD chunk) { return write(descriptor, bytes + offset, chunk); });
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
    std::shared_ptr<OpenFile> open = Table().Find(file);
    if (open == nullptr) return INVALID_SET_FILE_POINTER;
    // With a high part the distance is the signed 64-bit value high:low.
    const std::int64_t wide =
        distanceHigh == nullptr
            ? distance
            : static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                                        static_cast<std::uint32_t>(distance));
    std::int64_t target = 0;
    if (!TargetPosition(open->descriptor(), wide, moveMethod, &target)) {
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh == nullptr && target >= static_cast<std::int64_t>(INVALID_SET_FILE_POINTER)) {
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(open->descriptor(), static_cast<off_t>(target), SEEK_SET) < 0) {
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(target >> 32);
    return static_cast<DWORD>(target & 0xFFFFFFFF);
}

BOOL CloseHandle(HANDLE object) { return Table().Remove(object) ? TRUE : FALSE; }

}  // extern "C"

std::size_t zuzuviz::test_controls::LiveFileHandles() { return Table().Count(); }
