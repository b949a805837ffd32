// Win32 file calls off Windows, over POSIX file descriptors.
//
// Handles are opaque tokens (never a descriptor, never a global-memory
// handle); a null, invalid, unknown or closed handle makes every call fail
// cleanly, and so does a null file name.  Share modes are not enforced.
#ifndef ZUZUVIZ_PLATFORM_POSIX_WIN32_FILES_H
#define ZUZUVIZ_PLATFORM_POSIX_WIN32_FILES_H

#include "platform/posix/win32_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_NEW 1u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define TRUNCATE_EXISTING 5u
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

// Opens or creates a regular file (folders are refused) positioned at its
// first byte.  CREATE_ALWAYS creates the file or empties an existing one;
// the dispositions that empty a file need GENERIC_WRITE.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
// Reads until `bytesToRead` bytes arrived or the file ends; *bytesRead says
// how many (0 at the end of the file, which is no failure).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped);
// Moves the position and answers its low 32 bits (the high ones go to
// *distanceHigh when given; without it a position past 4 GiB - 2 fails).
// A move before the first byte fails and leaves the position where it was.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD moveMethod);
BOOL CloseHandle(HANDLE object);

#ifdef __cplusplus
}
#endif

#endif
