#include "codecs/quiet_stderr.h"

#include <cstdio>
#include <mutex>

namespace zuzuviz::codecs {
namespace {

std::mutex quietLock;
int quietCount = 0;           // guarded by quietLock
std::FILE* spoken = nullptr;  // the stream put aside, guarded by quietLock

// Opened once and never closed: a thread outside any QuietStderr may have
// read the stream while it was this one and still be writing to it.
std::FILE* Silence() {
    static std::FILE* const silence = std::fopen("/dev/null", "w");
    return silence;
}

}  // namespace

QuietStderr::QuietStderr() {
    const std::lock_guard<std::mutex> hold(quietLock);
    if (quietCount++ > 0 || Silence() == nullptr) return;  // without /dev/null the words go out
    spoken = stderr;
    stderr = Silence();
}

QuietStderr::~QuietStderr() {
    const std::lock_guard<std::mutex> hold(quietLock);
    if (--quietCount > 0 || spoken == nullptr) return;
    stderr = spoken;
    spoken = nullptr;
}

}  // namespace zuzuviz::codecs
