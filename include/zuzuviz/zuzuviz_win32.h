/*
 * The part of the Win32 API that a zuzuviz host needs off Windows: the
 * integer types of the exports, the packed-DIB header, and the
 * global-memory calls that hand a picture to the library.  On Windows <windows.h> provides all of it and
 * this file is not used.
 *
 * Handles are opaque tokens, never addresses: lock a handle to reach its
 * bytes.  A null, unknown or freed handle makes every call fail cleanly.
 */
#ifndef ZUZUVIZ_ZUZUVIZ_WIN32_H
#define ZUZUVIZ_ZUZUVIZ_WIN32_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int BOOL;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef HANDLE HGLOBAL;

/* The header at the start of every packed DIB. */
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

/* A colour-table entry. */
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

#define BI_RGB 0u
#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GMEM_LOCKCOUNT 0x00FFu
#define GMEM_DISCARDED 0x4000u
#define GMEM_INVALID_HANDLE 0x8000u

#if defined(__GNUC__)
#define ZUZUVIZ_PLATFORM_API __attribute__((visibility("default")))
#else
#define ZUZUVIZ_PLATFORM_API
#endif

/* A new block of at least `bytes` bytes, unlocked, always zero-filled.
 * Null when the size exceeds 2 GiB - 1 or memory cannot be had. */
ZUZUVIZ_PLATFORM_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
/* The block's address, stable until the matching unlock; one more lock. */
ZUZUVIZ_PLATFORM_API LPVOID GlobalLock(HGLOBAL block);
/* One lock less; nonzero while the block is still locked afterwards. */
ZUZUVIZ_PLATFORM_API BOOL GlobalUnlock(HGLOBAL block);
/* Releases the block: null on success, the handle itself on failure. */
ZUZUVIZ_PLATFORM_API HGLOBAL GlobalFree(HGLOBAL block);
/* The block's size in bytes; 0 for an unknown handle. */
ZUZUVIZ_PLATFORM_API SIZE_T GlobalSize(HGLOBAL block);
/* The lock count in GMEM_LOCKCOUNT; GMEM_INVALID_HANDLE when unknown. */
ZUZUVIZ_PLATFORM_API UINT GlobalFlags(HGLOBAL block);
/* The handle of the block that starts at `address`; null when none does. */
ZUZUVIZ_PLATFORM_API HGLOBAL GlobalHandle(LPCVOID address);
/* Resizes an unlocked block, moving its bytes; the handle stays the same.
 * Null on failure, with the old block still valid and unchanged. */
ZUZUVIZ_PLATFORM_API HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);

#ifdef __cplusplus
}
#endif

#endif
