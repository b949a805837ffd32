#include "cli/serve/secure_random.h"

#include <sys/random.h>

#include <cerrno>

namespace zuzuviz::cli {

bool SecureRandomBytes(std::uint8_t* bytes, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        // getrandom blocks until the pool is seeded and never returns
        // short of 256 bytes except on a signal.
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace zuzuviz::cli
