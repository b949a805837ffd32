#include "cli/tool_parts.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zuzuviz::cli {
namespace {

// The folder of the running executable, with its closing slash.
std::string ExecutableFolder() {
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return "";
    const std::string executable(path.data(), static_cast<std::size_t>(length));
    const std::size_t slash = executable.rfind('/');
    return slash == std::string::npos ? "" : executable.substr(0, slash + 1);
}

}  // namespace

std::string FindToolPart(const char* name, std::string& why) {
    const std::string folder = ExecutableFolder();
    if (folder.empty()) {
        why = "cannot tell where the tool is (/proc/self/exe)";
        return "";
    }
    // ZUZUVIZ_PARTS_FROM_BIN: the installed parts' folder, from the
    // installed tool's (the build sets it from the install layout).
    for (const std::string& candidate : {folder + name, folder + ZUZUVIZ_PARTS_FROM_BIN + "/" + name}) {
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    why = std::string(name) + " is neither beside the tool nor in " + folder + ZUZUVIZ_PARTS_FROM_BIN;
    return "";
}

}  // namespace zuzuviz::cli
