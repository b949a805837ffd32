/*
 * 24-bit packed DIBs in global memory, for the test programs written in C
 * (the Windows DLL host and the golden pictures).
 */
#ifndef ZUZUVIZ_TESTS_SUPPORT_C_PICTURES_H
#define ZUZUVIZ_TESTS_SUPPORT_C_PICTURES_H

#include <zuzuviz/zuzuviz.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the blue, green and red bytes of pixel x of stored row y. */
typedef void (*ShadePixel)(int x, int y, BYTE bgr[3]);

DWORD RowStride24(LONG width);

/* A new unlocked GMEM_MOVEABLE block: a 40-byte header, no colour table,
 * then the rows, every pixel shaded by `shade` and the row padding 0.
 * biHeight is stored as given (a negative one makes a top-down header,
 * with as many rows).  The block belongs to the caller; null when the
 * allocation fails. */
HGLOBAL NewPicture24(LONG width, LONG height, ShadePixel shade);

#ifdef __cplusplus
}
#endif

#endif
