#include "files/files.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace zuzuviz::files {

std::optional<ToolError> WriteTextSafely(const std::string& target, std::string_view text, bool mayReplace) {
    return WriteSafely(target, mayReplace, [&](const std::string& temporary) -> std::optional<ToolError> {
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        if (file == nullptr) {
            return MakeError(Message::WriteFailed, {target, std::generic_category().message(errno)});
        }
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        const int writeError = errno;
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed) {
            return MakeError(Message::WriteFailed,
                             {target, std::generic_category().message(written ? errno : writeError)});
        }
        return std::nullopt;
    });
}

}  // namespace zuzuviz::files
