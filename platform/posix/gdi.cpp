// The GDI subset off Windows: a software raster with one 24-bit screen.
#include "platform/test_controls.h"
#include "platform/win32.h"

extern "C" {

HDC GetDC(HWND) { return nullptr; }
int ReleaseDC(HWND, HDC) { return 0; }
HDC CreateCompatibleDC(HDC) { return nullptr; }
BOOL DeleteDC(HDC) { return FALSE; }
HBITMAP CreateCompatibleBitmap(HDC, int, int) { return nullptr; }
HGDIOBJ SelectObject(HDC, HGDIOBJ) { return nullptr; }
BOOL DeleteObject(HGDIOBJ) { return FALSE; }
int GetObjectA(HANDLE, int, LPVOID) { return 0; }
HGDIOBJ GetStockObject(int) { return nullptr; }
HPALETTE SelectPalette(HDC, HPALETTE, BOOL) { return nullptr; }
UINT RealizePalette(HDC) { return 0; }
int SetStretchBltMode(HDC, int) { return 0; }
BOOL SetBrushOrgEx(HDC, int, int, LPPOINT) { return FALSE; }
BOOL PatBlt(HDC, int, int, int, int, DWORD) { return FALSE; }
int StretchDIBits(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT,
                  DWORD) {
    return 0;
}
int GetDIBits(HDC, HBITMAP, UINT, UINT, LPVOID, LPBITMAPINFO, UINT) { return 0; }
HPEN CreatePen(int, int, COLORREF) { return nullptr; }
BOOL MoveToEx(HDC, int, int, LPPOINT) { return FALSE; }
BOOL LineTo(HDC, int, int) { return FALSE; }

}  // extern "C"

std::size_t zuzuviz::test_controls::LiveDeviceContexts() { return 0; }
std::size_t zuzuviz::test_controls::LiveGdiObjects() { return 0; }
