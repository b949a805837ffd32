#include "files/files.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

#include "files/system.h"

namespace zuzuviz::files {
namespace {

namespace fs = std::filesystem;

// Removes a named temporary file unless it was moved into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove(path_, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& path() const { return path_; }
    void Release() { path_.clear(); }

  private:
    fs::path path_;
};

std::uint64_t UniqueNumber() {
    static std::atomic<std::uint64_t> counter{0};
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }();
    return seed + counter.fetch_add(1);
}

constexpr char kHiddenSuffix[] = ".zuzuviz-tmp";

// A hidden name beside the target that nobody is likely to hold.
fs::path HiddenName(const fs::path& folder, const fs::path& name) {
    return folder / ("." + name.string() + "." + std::to_string(UniqueNumber()) + kHiddenSuffix);
}

// Whether `name` has the form HiddenName gives: .NAME.DIGITS.zuzuviz-tmp.
bool IsHiddenName(const std::string& name) {
    const std::size_t suffix = sizeof kHiddenSuffix - 1;
    if (name.size() < 1 + 1 + 1 + 1 + suffix || name[0] != '.') return false;
    if (name.compare(name.size() - suffix, suffix, kHiddenSuffix) != 0) return false;
    std::size_t at = name.size() - suffix;
    const std::size_t digitsEnd = at;
    while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') --at;
    // at least one digit, a dot before them, and a name before that
    return at < digitsEnd && at >= 3 && name[at - 1] == '.';
}

// A killed run can leave a hidden name: the replacing road names its file
// for the moment between the link and the rename (the named road for the
// whole write).  Each folder is swept once a process, before its first
// file there, of the names no live writer holds.
void SweepLeftNamesOnce(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    std::error_code error;
    const std::string key = fs::weakly_canonical(folder, error).string();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!swept.insert(error ? folder.string() : key).second) return;
    }
    RemoveUnheldFiles(folder.string(), IsHiddenName);
}

constexpr int kNameAttempts = 16;

ToolError WriteError(const std::string& target, const std::error_code& error) {
    if (IsDiskFull(error)) return MakeError(Message::DiskFull, {target});
    if (IsQuotaExceeded(error)) return MakeError(Message::QuotaExceeded, {target});
    return MakeError(Message::WriteFailed, {target, error.message()});
}

// Runs the writer on `path`.  Writers say only that a write failed; the
// system error their last call left tells a full disk apart.
std::optional<ToolError> RunWriter(const FileWriter& write, const std::string& path, const std::string& target) {
    ClearLastSystemError();
    std::optional<ToolError> failed = write(path);
    if (failed && failed->message == Message::WriteFailed) {
        const std::error_code cause = LastSystemError();
        if (IsDiskFull(cause) || IsQuotaExceeded(cause)) return WriteError(target, cause);
    }
    return failed;
}

// A new, empty file of a name nobody else has in `folder`, held by `held`;
// empty on failure.
fs::path ReserveTemporary(const fs::path& folder, const fs::path& name, HeldNewFile& held, std::error_code& failure) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path candidate = HiddenName(folder, name);
        // Fails when the name exists, so no other file is ever truncated.
        const std::error_code error = held.Create(candidate.string());
        if (!error) return candidate;
        if (error != std::errc::file_exists) {
            failure = error;
            return fs::path();
        }
    }
    failure = std::make_error_code(std::errc::file_exists);
    return fs::path();
}

// A file that replaces `target` takes its permissions.  A symbolic link
// is replaced, not written through, so its target's permissions are not
// the new file's: that keeps the mode new files get.
void KeepPermissions(const fs::path& target, const fs::path& replacement) {
    std::error_code error;
    const fs::file_status existing = fs::symlink_status(target, error);
    if (fs::is_regular_file(existing)) fs::permissions(replacement, existing.permissions(), error);
}

// Replaces `target` by the complete file at `temporary`, atomically.
std::optional<ToolError> RenameOver(TemporaryFile& temporary, const fs::path& target) {
    std::error_code error;
    fs::rename(temporary.path(), target, error);
    if (error) return WriteError(target.string(), error);
    temporary.Release();
    return std::nullopt;
}

// Moves the complete file at `temporary` to `target`: replacing it
// atomically (keeping its permissions) when allowed, else only while no
// file of that name exists.
std::optional<ToolError> MoveIntoPlace(TemporaryFile& temporary, const fs::path& target, bool mayReplace) {
    if (mayReplace) {
        KeepPermissions(target, temporary.path());
        return RenameOver(temporary, target);
    }
    std::error_code error;
    // A hard link never replaces a file that appeared meanwhile.
    fs::create_hard_link(temporary.path(), target, error);
    if (error == std::errc::file_exists) return MakeError(Message::OutputExists, {target.string()});
    if (IsDiskFull(error) || IsQuotaExceeded(error)) return WriteError(target.string(), error);
    if (error) {
        // Folders without hard links: the check before writing has to do.
        error.clear();
        if (fs::exists(fs::symlink_status(target, error))) {
            return MakeError(Message::OutputExists, {target.string()});
        }
        fs::rename(temporary.path(), target, error);
        if (error) return WriteError(target.string(), error);
        temporary.Release();
    }
    return std::nullopt;
}

// The file is written into an unnamed file, which a killed process never
// leaves behind.  A new target is linked to it directly; a target to
// replace goes through a hidden name, since linking cannot replace: that
// name lives only from the link to the rename, the next call, so only a
// kill between the two can leave it.
std::optional<ToolError> WriteThroughUnnamed(UnnamedFile& unnamed, const fs::path& folder, const fs::path& target,
                                             bool mayReplace, const FileWriter& write) {
    const std::string targetName = target.string();
    if (auto failed = RunWriter(write, unnamed.Path(), targetName)) return failed;
    if (const std::error_code error = unnamed.Sync()) return WriteError(targetName, error);
    if (InterruptRequested()) return MakeError(Message::Interrupted);

    if (!mayReplace) {
        const std::error_code error = unnamed.LinkAs(targetName);
        if (error == std::errc::file_exists) return MakeError(Message::OutputExists, {targetName});
        if (error) return WriteError(targetName, error);
        return std::nullopt;
    }
    KeepPermissions(target, unnamed.Path());
    // Held before it has a name, so that no sweep ever takes it for left.
    (void)unnamed.Hold();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path name = HiddenName(folder, target.filename());
        const std::error_code error = unnamed.LinkAs(name.string());
        if (error == std::errc::file_exists) continue;  // someone else's: left alone
        if (error) return WriteError(targetName, error);
        TemporaryFile hidden(name);
        return RenameOver(hidden, target);
    }
    return WriteError(targetName, std::make_error_code(std::errc::file_exists));
}

// Where the file system has no unnamed files: a named hidden file, removed
// on every failure and on an interrupt.
std::optional<ToolError> WriteThroughNamed(const fs::path& folder, const fs::path& target, bool mayReplace,
                                           const FileWriter& write) {
    const std::string targetName = target.string();
    std::error_code failure;
    HeldNewFile held;
    TemporaryFile temporary(ReserveTemporary(folder, target.filename(), held, failure));
    if (temporary.path().empty()) return WriteError(targetName, failure);
    if (auto failed = RunWriter(write, temporary.path().string(), targetName)) return failed;
    if (!SyncFile(temporary.path().string())) {
        const std::error_code cause = LastSystemError();
        if (IsDiskFull(cause) || IsQuotaExceeded(cause)) return WriteError(targetName, cause);
        return MakeError(Message::WriteFailed, {targetName, "cannot flush it to the disk"});
    }
    if (InterruptRequested()) return MakeError(Message::Interrupted);
    return MoveIntoPlace(temporary, target, mayReplace);
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

std::optional<ToolError> CreateFolder(const std::string& folder) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return std::nullopt;
    fs::create_directories(folder, error);
    if (!error && !fs::is_directory(folder, error)) error = std::make_error_code(std::errc::not_a_directory);
    if (error) return MakeError(Message::FolderNotCreated, {error.message()});
    return std::nullopt;
}

std::optional<ToolError> WriteSafely(const std::string& targetName, bool mayReplace, const FileWriter& write) {
    const fs::path target(targetName);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return MakeError(Message::NoFolder, {folder.string()});
    }
    if (!mayReplace && fs::exists(fs::symlink_status(target, error))) {
        return MakeError(Message::OutputExists, {targetName});
    }
    if (InterruptRequested()) return MakeError(Message::Interrupted);
    SweepLeftNamesOnce(folder);

    UnnamedFile unnamed;
    std::optional<ToolError> result = unnamed.Open(folder.string())
                                          ? WriteThroughNamed(folder, target, mayReplace, write)
                                          : WriteThroughUnnamed(unnamed, folder, target, mayReplace, write);
    if (!result) SyncFolder(folder.string());
    return result;
}

}  // namespace zuzuviz::files
