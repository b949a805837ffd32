// The one header through which library code reaches the platform.
//
// On Windows it is <windows.h> itself.  Elsewhere it declares the subset of
// Win32 that the library calls (global memory, files, GDI), with the sizes
// Win32 has, implemented by the sources under platform/posix/.
#ifndef ZUZUVIZ_PLATFORM_WIN32_H
#define ZUZUVIZ_PLATFORM_WIN32_H

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "platform/posix/win32_types.h"
#include "platform/posix/win32_files.h"
#include "platform/posix/win32_gdi.h"
#endif

#endif
