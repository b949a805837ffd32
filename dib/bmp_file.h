// BMP files to and from packed DIBs in movable global memory.
//
// Every block a reader returns is new, unlocked and belongs to the caller,
// who frees it with GlobalFree or hands it to a DIBImage.  A BMP file is
// outside input: a header that cannot be laid out in 32 bits, or whose
// biSize is neither 12 nor at least 40, or larger than the file, is refused,
// and what a header can make the reader allocate is bounded by the file
// (dib/bmp_header.h).  Colour masks after a 40-byte header are kept in the
// block and written back (dib/bmp_compression.h).
#ifndef ZUZUVIZ_DIB_BMP_FILE_H
#define ZUZUVIZ_DIB_BMP_FILE_H

#include "platform/win32.h"

namespace zuzuviz {

// Reads the bitmap header and colour table from an open file positioned at
// the BMP data (its file header, or its bitmap header when it has none) into
// a new block without bits, and leaves the file at the first byte of the
// bits.  Null on failure.  The file stays open; its position is not restored.
HGLOBAL ReadDIBFromHandle(HANDLE file);

// A new block with header, colour table and bits read from the named file;
// null on failure.  Uncompressed bits the file cuts short read as zero
// bytes; compressed bits are as long as the file holds them.
HGLOBAL LoadDIBFromFile(const char* fileName);

// Writes the block as a BMP file, replacing any file of that name.  1 when
// every byte was written, else 0.  The block is not changed and keeps its
// lock count; a block shorter than its header says is refused before any
// file is touched.
int WriteDIBToFile(const char* fileName, HGLOBAL dib);

}  // namespace zuzuviz

#endif
