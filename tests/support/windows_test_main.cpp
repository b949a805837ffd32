// The entry point of the test programs on Windows, in place of gtest_main.
//
// Once a test has reported a result (a skip or a failure), GoogleTest keeps
// a thread that waits for the main thread to end, to free its thread-local
// values.  Under Wine a process that ends while another of its threads is
// blocked in such a wait now and then dies of SIGSEGV inside the emulator's
// own teardown (about one run in two hundred), which CTest reports as a
// crashed test.  So the program ends every other thread of its own, and
// waits for each to be gone, before it returns.  By then no test thread is
// left: the tests join every thread that they start.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

void EndOtherThreads() {
    const DWORD self = GetCurrentThreadId();
    const DWORD process = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
        HANDLE thread = OpenThread(THREAD_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ThreadID);
        if (thread == nullptr) continue;
        TerminateThread(thread, 0);
        WaitForSingleObject(thread, 5000);
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::fflush(stdout);
    std::fflush(stderr);
    EndOtherThreads();
    return result;
}
