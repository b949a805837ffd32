// Reading the pixels of the current TIFF directory: strip by strip or tile
// by tile into rows of the file's samples, or through libtiff's RGBA reader
// for the layouts only it converts.
#ifndef ZUZUVIZ_CODECS_TIFF_PIXEL_READER_H
#define ZUZUVIZ_CODECS_TIFF_PIXEL_READER_H

#include <tiffio.h>

#include "codecs/codec_status.h"
#include "codecs/picture.h"
#include "codecs/tiff_directory.h"
#include "codecs/tiff_memory_io.h"
#include "codecs/tiff_sample_rows.h"

namespace zuzuviz::codecs {

// Sets the handle to read Deflate pieces through zlib (see below); false
// when libtiff refuses.
bool PrepareTiffPieces(TIFF* tiff, const TiffLayout& layout);

// Before anything is allocated: whether every strip or tile the picture
// needs is stored with bytes enough to decode to its rows.  Uncompressed
// pieces must hold them all; PackBits, LZW and Deflate expand a byte at
// most 64, 4096 and 1032 times; other compressions are not bounded here.
// Damaged, naming the piece, when one falls short.  Deflate pieces are
// set to be read through zlib, which fills a piece that holds more data
// than its rows need instead of leaving part of it unwritten.
DecodeResult CheckTiffPieces(TIFF* tiff, const TiffLayout& layout);

// The same page opened again, for reading its pieces on several threads:
// each thread needs a handle of its own.
struct TiffPieceThreads {
    const TiffFileReader* file = nullptr;  // null: one thread
    tdir_t directory = 0;
    unsigned threads = 1;
};

// Every strip or tile, each plane's, into `rows`: strips whose rows the
// picture holds as stored are decoded straight into it.  Damaged, with
// libtiff's words, when a piece cannot be decoded, decodes to another size
// than the picture needs, or libtiff warns while reading it; on several
// threads, the first such piece is the one named, as on one.
DecodeResult ReadTiffPieces(TIFF* tiff, const TiffLayout& layout, TiffSampleRows& rows, const TiffMessages& messages,
                            const TiffPieceThreads& threads);

// The RGBA reader's pixels as an 8-bit RGB picture, rows as stored.
DecodeResult ReadTiffThroughRgba(TIFF* tiff, const TiffLayout& layout, Picture& picture, const TiffMessages& messages);

}  // namespace zuzuviz::codecs

#endif
