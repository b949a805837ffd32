// The GDI subset off Windows: a software raster with one 24-bit screen.
//
// Handles are opaque tokens kept in one thread-safe table; a null, unknown,
// deleted or wrong-kind handle makes every call fail cleanly.  There is one
// pixel format, the screen's 24 bits per pixel: every device bitmap has it,
// including the 1 x 1 stock bitmap that a new memory context starts with.
// Coordinates are device pixels (no mapping modes, no windows).
#ifndef ZUZUVIZ_PLATFORM_POSIX_WIN32_GDI_H
#define ZUZUVIZ_PLATFORM_POSIX_WIN32_GDI_H

#include "platform/posix/win32_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tagLOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE;

#define DIB_RGB_COLORS 0u
#define DIB_PAL_COLORS 1u

// Raster operations: bits 16..23 are the result for the pattern 0xF0, the
// source 0xCC and the destination 0xAA; the low word is not looked at.
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// Stretch modes.  BLACKONWHITE and WHITEONBLACK keep one source pixel like
// COLORONCOLOR here; HALFTONE averages the source area of each pixel.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define DEFAULT_PALETTE 15

// Pen styles.  The dashed ones are drawn solid; PS_INSIDEFRAME lines are
// solid lines of the pen's width.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_PAL 5
#define OBJ_BITMAP 7

#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu

// Device contexts.  GetDC with no window gives a context on the screen, to
// be given back with ReleaseDC; CreateCompatibleDC gives a memory context
// (null: compatible with the screen), to be deleted with DeleteDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

// Objects.  A device bitmap has the screen's format and starts black.
// SelectObject takes bitmaps (memory contexts only, one context at a time),
// pens and brushes, and answers the object of that kind it replaced; an
// object that is selected somewhere cannot be deleted.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HPALETTE CreatePalette(const LOGPALETTE* palette);
HGDIOBJ GetStockObject(int which);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT kind);
BOOL DeleteObject(HGDIOBJ object);
// Fills a BITMAP, a LOGPEN, or a WORD entry count for a palette; with no
// buffer, answers the size needed.
int GetObjectA(HANDLE object, int bufferSize, LPVOID buffer);

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// The screen holds 24 bits per pixel and has no system palette to change:
// 0 entries are mapped.
UINT RealizePalette(HDC dc);

int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetBrushOrgEx(HDC dc, LPPOINT origin);

COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

// Paints a rectangle with the context's brush by a raster operation that
// takes no source.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// Draws the source rectangle of a BI_RGB packed picture of 1, 4, 8, 16, 24
// or 32 bits, or a BI_BITFIELDS one of 16 or 32 bits whose red, green and
// blue masks follow the header's first 40 bytes, each one run of bits,
// onto the destination rectangle, under the context's stretch
// mode.  The source is in the picture's own coordinates: origin at the
// lower-left corner of a bottom-up picture, the upper-left of a top-down
// one.  A size of the opposite sign mirrors.  Answers the number of
// destination rows drawn, 0 on failure.
int StretchDIBits(HDC dc, int destX, int destY, int destWidth, int destHeight, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// Without bits: fills in the header (the bitmap's own format when its bit
// count is 0), biSizeImage included.  With bits: writes scan lines from
// `startScan` on, bottom row first, in the format of the header (BI_RGB,
// 1 to 32 bits; colours of 8 bits and fewer through the context's palette).
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits, LPBITMAPINFO info, UINT usage);

// Lines run from the current position to the point, which is not drawn
// and becomes the current position.  Coordinates are limited to 27 bits.
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT position);

#ifdef __cplusplus
}
#endif

#endif
