#include "cli/safe_output.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "cli/system.h"

namespace zuzuviz::cli {
namespace {

namespace fs = std::filesystem;

// Removes the temporary file unless it was moved into place.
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

// A new, empty file of a name nobody else has in `folder`; empty on failure.
fs::path ReserveTemporary(const fs::path& folder, const fs::path& name, std::string* failure) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path candidate =
            folder / ("." + name.string() + "." + std::to_string(UniqueNumber()) + ".zuzuviz-tmp");
        // "x": fails when the name exists, so no other file is ever truncated.
        if (std::FILE* file = std::fopen(candidate.c_str(), "wbx")) {
            std::fclose(file);
            return candidate;
        }
        if (errno != EEXIST) {
            *failure = std::generic_category().message(errno);
            return fs::path();
        }
    }
    *failure = "no free temporary name";
    return fs::path();
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

std::optional<ToolError> WriteSafely(const std::string& targetName, bool mayReplace,
                                     const FileWriter& write) {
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

    std::string failure;
    TemporaryFile temporary(ReserveTemporary(folder, target.filename(), &failure));
    if (temporary.path().empty()) return MakeError(Message::WriteFailed, {targetName, failure});
    if (std::optional<ToolError> written = write(temporary.path().string())) return written;
    if (!SyncFile(temporary.path().string())) {
        return MakeError(Message::WriteFailed, {targetName, "cannot flush it to the disk"});
    }

    if (mayReplace) {
        const fs::file_status existing = fs::status(target, error);
        if (fs::exists(existing)) fs::permissions(temporary.path(), existing.permissions(), error);
        fs::rename(temporary.path(), target, error);
        if (error) return MakeError(Message::WriteFailed, {targetName, error.message()});
        temporary.Release();
    } else {
        // A hard link never replaces a file that appeared meanwhile.
        fs::create_hard_link(temporary.path(), target, error);
        if (error == std::errc::file_exists) return MakeError(Message::OutputExists, {targetName});
        if (error) {
            // Folders without hard links: the check above has to do.
            error.clear();
            if (fs::exists(fs::symlink_status(target, error))) {
                return MakeError(Message::OutputExists, {targetName});
            }
            fs::rename(temporary.path(), target, error);
            if (error) return MakeError(Message::WriteFailed, {targetName, error.message()});
            temporary.Release();
        }
    }
    SyncFolder(folder.string());
    return std::nullopt;
}

}  // namespace zuzuviz::cli
