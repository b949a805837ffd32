// What the fuzz targets share: a private folder for their files, a way to
// stop on a broken promise, and copies of a block's or a file's bytes.
#ifndef ZUZUVIZ_FUZZ_FUZZ_SUPPORT_H
#define ZUZUVIZ_FUZZ_FUZZ_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/win32.h"

namespace zuzuviz::fuzzing {

// Stops the run, so that libFuzzer keeps the input as a crash.
[[noreturn]] inline void Broken(const char* target, const char* promise) {
    std::fprintf(stderr, "%s: broken promise: %s\n", target, promise);
    std::abort();
}

// A private folder for this process's files, removed at exit.
class Workspace {
  public:
    Workspace() {
        std::random_device entropy;
        folder_ = std::filesystem::temp_directory_path() /
                  ("zuzuviz-fuzz-" + std::to_string(entropy()) + std::to_string(entropy()));
        std::filesystem::create_directories(folder_);
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
    std::string Path(const char* name) const { return (folder_ / name).string(); }

  private:
    std::filesystem::path folder_;
};

// Every byte of a global block; empty for a block that cannot be locked.
inline std::vector<std::uint8_t> BlockBytes(HGLOBAL block) {
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
    if (bytes == nullptr) return {};
    std::vector<std::uint8_t> copy(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    return copy;
}

// Every byte of the file; false when it cannot be read.
inline bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace zuzuviz::fuzzing

#endif
