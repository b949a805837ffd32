#include "platform/test_controls.h"

#include <array>
#include <mutex>

namespace zuzuviz::test_controls {
namespace {

struct ArmedFault {
    unsigned failIn = 0;     // calls until the failing one; 0: disarmed
    unsigned shortenIn = 0;  // calls until the short one; 0: disarmed
    std::uint32_t shortBytes = 0;
};

constexpr std::size_t kCallCount = static_cast<std::size_t>(PlatformCall::Count);

std::mutex& FaultMutex() {
    static std::mutex mutex;
    return mutex;
}

std::array<ArmedFault, kCallCount>& Faults() {
    static std::array<ArmedFault, kCallCount> faults;
    return faults;
}

ArmedFault& FaultFor(PlatformCall call) { return Faults()[static_cast<std::size_t>(call)]; }

}  // namespace

bool Available() { return true; }

void FailNthCall(PlatformCall call, unsigned n) {
    std::lock_guard<std::mutex> lock(FaultMutex());
    FaultFor(call).failIn = n;
}

void ShortenNthCall(PlatformCall call, unsigned n, std::uint32_t bytes) {
    std::lock_guard<std::mutex> lock(FaultMutex());
    FaultFor(call).shortenIn = n;
    FaultFor(call).shortBytes = bytes;
}

void ClearFaults() {
    std::lock_guard<std::mutex> lock(FaultMutex());
    Faults().fill(ArmedFault{});
}

namespace detail {

bool ConsumeFault(PlatformCall call) {
    std::lock_guard<std::mutex> lock(FaultMutex());
    ArmedFault& fault = FaultFor(call);
    if (fault.failIn == 0) return false;
    return --fault.failIn == 0;
}

std::uint32_t ConsumeTransferLimit(PlatformCall call, std::uint32_t requested) {
    std::lock_guard<std::mutex> lock(FaultMutex());
    ArmedFault& fault = FaultFor(call);
    if (fault.shortenIn == 0 || --fault.shortenIn != 0) return requested;
    return fault.shortBytes < requested ? fault.shortBytes : requested;
}

}  // namespace detail
}  // namespace zuzuviz::test_controls
