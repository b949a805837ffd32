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

// Every strip or tile, each plane's, into `rows`.  Damaged, with libtiff's
// words, when a piece cannot be decoded, decodes to another size than the
// picture needs, or libtiff warns while reading it.
DecodeResult ReadTiffPieces(TIFF* tiff, const TiffLayout& layout, TiffSampleRows& rows, const TiffMessages& messages);

// The RGBA reader's pixels as an 8-bit RGB picture, rows as stored.
DecodeResult ReadTiffThroughRgba(TIFF* tiff, const TiffLayout& layout, Picture& picture, const TiffMessages& messages);

}  // namespace zuzuviz::codecs

#endif
