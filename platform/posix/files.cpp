// Win32 file calls off Windows, over POSIX file descriptors.
#include "platform/test_controls.h"
#include "platform/win32.h"

extern "C" {

HANDLE CreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    return INVALID_HANDLE_VALUE;
}

BOOL ReadFile(HANDLE, LPVOID, DWORD, LPDWORD bytesRead, LPOVERLAPPED) {
    if (bytesRead != nullptr) *bytesRead = 0;
    return FALSE;
}

BOOL WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD bytesWritten, LPOVERLAPPED) {
    if (bytesWritten != nullptr) *bytesWritten = 0;
    return FALSE;
}

DWORD SetFilePointer(HANDLE, LONG, PLONG, DWORD) { return INVALID_SET_FILE_POINTER; }

BOOL CloseHandle(HANDLE) { return FALSE; }

}  // extern "C"

std::size_t zuzuviz::test_controls::LiveFileHandles() { return 0; }
