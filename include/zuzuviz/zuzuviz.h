/*
 * zuzuviz: tonal-range correction of 24-bit packed DIBs.
 *
 * A host hands over a picture as a packed DIB (BITMAPINFOHEADER, colour
 * table, bottom-up rows of blue-green-red pixels) in one movable global
 * memory block, and gets the same block back with its pixels rewritten in
 * place.  The block stays the caller's: a call neither frees nor moves it,
 * and every call that gets past the lock (every result but ZR_BadImage)
 * leaves it with one lock more than before.
 *
 * Usable from C and C++.  On Windows the types come from <windows.h>;
 * elsewhere from <zuzuviz/zuzuviz_win32.h>, together with the global-memory
 * calls that create and inspect blocks.
 */
#ifndef ZUZUVIZ_ZUZUVIZ_H
#define ZUZUVIZ_ZUZUVIZ_H

#ifdef _WIN32
#include <windows.h>
#define ZUZUVIZ_CALL __cdecl
#define ZUZUVIZ_API
#else
#include <zuzuviz/zuzuviz_win32.h>
#define ZUZUVIZ_CALL
#define ZUZUVIZ_API ZUZUVIZ_PLATFORM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The result of every export, a 32-bit integer. */
typedef enum EnhanceResult {
    ZR_Ok = 0,          /* the pixels were rewritten in place */
    ZR_BadLevel = 1,    /* level 0 or above 20; image unchanged */
    ZR_BadImage = 2,    /* null handle, or the block could not be locked */
    ZR_NoHistogram = 3, /* the picture cannot be counted: not 24-bit, no rows
                           or columns, top-down, or shorter than its header */
    ZR_CurveFailed = 4  /* a channel has no range to stretch, or a midtone
                           percentage above 100; image unchanged */
} EnhanceResult;

/* Stretches the picture between the black and white points of the three
 * channels counted together; level 1..20 clips level x 0.1 % of the pixels
 * at each end.  Only the low 16 bits of the level count. */
ZUZUVIZ_API EnhanceResult ZUZUVIZ_CALL ZREnhanceDIB(HGLOBAL dib, WORD level);

/* The same stretch with black and white points found per channel. */
ZUZUVIZ_API EnhanceResult ZUZUVIZ_CALL ZUZuvizEnhanceDIB(HGLOBAL dib, WORD level);

/* Places each channel's midtone at the given percentage (0..100) of the
 * range 0..255.  Only the low 8 bits of each percentage count. */
ZUZUVIZ_API EnhanceResult ZUZUVIZ_CALL ZRAdjustMidtonesForDIB(HGLOBAL dib, BYTE red, BYTE green, BYTE blue);

#ifdef __cplusplus
}
#endif

#endif
