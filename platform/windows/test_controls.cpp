// On Windows the real platform is in charge: no faults can be armed.
#include "platform/test_controls.h"

namespace zuzuviz::test_controls {

bool Available() { return false; }
void FailNthCall(PlatformCall, unsigned) {}
void ShortenNthCall(PlatformCall, unsigned, std::uint32_t) {}
void ClearFaults() {}
std::size_t LiveGlobalBlocks() { return 0; }
std::size_t LiveFileHandles() { return 0; }
std::size_t LiveDeviceContexts() { return 0; }
std::size_t LiveGdiObjects() { return 0; }

namespace detail {
bool ConsumeFault(PlatformCall) { return false; }
std::uint32_t ConsumeTransferLimit(PlatformCall, std::uint32_t requested) { return requested; }
}  // namespace detail

}  // namespace zuzuviz::test_controls
