// BMP files to and from packed DIBs in movable global memory.
//
// Every block a reader returns is unlocked and belongs to the caller, who
// frees it with GlobalFree or hands it to a DIBImage.
#ifndef ZUZUVIZ_DIB_BMP_FILE_H
#define ZUZUVIZ_DIB_BMP_FILE_H

#include "platform/win32.h"

namespace zuzuviz {

// Reads the bitmap header and colour table from an open file positioned at
// the BMP data (its file header, or its bitmap header when it has none) into
// a new block without bits, and leaves the file at the first byte of the
// bits.  Null on failure.
HGLOBAL ReadDIBFromHandle(HANDLE file);

// A new block with header, colour table and bits read from the named file;
// null on failure.
HGLOBAL LoadDIBFromFile(const char* fileName);

// Writes the block as a BMP file, replacing any file of that name.  1 when
// written, else 0.  The block is not changed and keeps its lock count.
int WriteDIBToFile(const char* fileName, HGLOBAL dib);

}  // namespace zuzuviz

#endif
