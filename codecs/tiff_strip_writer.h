// The strips of a TIFF page being written, from a picture's planned rows:
// in order through the page's handle, or, compressed ones, on several
// threads, each compressing its strips through a handle of its own, after
// which the page's handle writes their bytes in order as they are.  The
// file's bytes are the same either way.
#ifndef ZUZUVIZ_CODECS_TIFF_STRIP_WRITER_H
#define ZUZUVIZ_CODECS_TIFF_STRIP_WRITER_H

#include <tiffio.h>

#include <functional>
#include <string>

#include "codecs/output_plan.h"
#include "codecs/picture.h"
#include "codecs/tiff_memory_io.h"

namespace zuzuviz::codecs {

// A handle writing into `sink` with every tag of the page set; null, with
// the reason in `messages`, on failure.
using TiffPageOpener = std::function<TiffHandle(TiffSink& sink, TiffMessages& messages)>;

// Every strip of the page `tiff` has the tags of (`compression` one of
// them), on up to `threads` threads.  False on failure: libtiff's words
// are in the handle's messages, or in `problem` for a thread's handle.
bool WriteTiffStrips(TIFF* tiff, const Picture& picture, const OutputPlan& plan, std::uint16_t compression,
                     unsigned threads, const TiffPageOpener& openPage, std::string& problem);

}  // namespace zuzuviz::codecs

#endif
