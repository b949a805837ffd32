// Random bytes from the system's cryptographic source, for secrets such
// as the levels page's access token (posix/secure_random.cpp here).
#ifndef ZUZUVIZ_CLI_SERVE_SECURE_RANDOM_H
#define ZUZUVIZ_CLI_SERVE_SECURE_RANDOM_H

#include <cstddef>
#include <cstdint>

namespace zuzuviz::cli {

// Fills `bytes` whole; false when the system cannot give them, in which
// case no secret is to be made of what is there.
bool SecureRandomBytes(std::uint8_t* bytes, std::size_t count);

}  // namespace zuzuviz::cli

#endif
