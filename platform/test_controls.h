// Fault injection and resource counts for the platform layer, so that tests
// can reach every failure path.  Off Windows only: on the Windows build the
// real platform is in charge, Available() answers false and the controls do
// nothing.
//
// The controls are process-wide; tests that arm them run on one thread.
#ifndef ZUZUVIZ_PLATFORM_TEST_CONTROLS_H
#define ZUZUVIZ_PLATFORM_TEST_CONTROLS_H

#include <cstddef>
#include <cstdint>

namespace zuzuviz::test_controls {

enum class PlatformCall {
    GlobalAlloc,
    GlobalLock,
    GlobalReAlloc,
    CreateFile,
    ReadFile,
    WriteFile,
    GetDC,
    CreateCompatibleDC,
    CreateCompatibleBitmap,
    SelectObject,
    CreatePen,
    Count
};

bool Available();

// The n-th call of `call` from now on fails (n = 1: the next one).
void FailNthCall(PlatformCall call, unsigned n);

// The n-th read or write from now on moves at most `bytes` bytes and
// reports that count (a short transfer, not a failure).
void ShortenNthCall(PlatformCall call, unsigned n, std::uint32_t bytes);

// Disarms every fault.
void ClearFaults();

// Live resources, for leak checks around a call.
std::size_t LiveGlobalBlocks();
std::size_t LiveFileHandles();
std::size_t LiveDeviceContexts();
std::size_t LiveGdiObjects();

namespace detail {
// Called by the platform layer at the start of each faultable call: true
// when this call is the one armed to fail.
bool ConsumeFault(PlatformCall call);
// The number of bytes this transfer may move: `requested`, or less when a
// short transfer is armed for it.
std::uint32_t ConsumeTransferLimit(PlatformCall call, std::uint32_t requested);
}  // namespace detail

}  // namespace zuzuviz::test_controls

#endif
