// libtiff over bytes in memory: a file read from a buffer or written into
// a growing one, with everything libtiff says about it collected per file
// (never printed), so that several files can be read on several threads.
#ifndef ZUZUVIZ_CODECS_TIFF_MEMORY_IO_H
#define ZUZUVIZ_CODECS_TIFF_MEMORY_IO_H

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zuzuviz::codecs {

// libtiff's errors and warnings about one file.  Warnings about how a
// directory is written that leave the pixels as they are (tags it does not
// know, unsorted tags, unterminated text) are notes; every other warning
// is a sign of damage.
struct TiffMessages {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    std::vector<std::string> unknownTags;  // numbers of the tags libtiff did not know
    bool unsaid = false;                   // a message was lost for want of memory: counted as damage

    bool Damaged() const { return !errors.empty() || !warnings.empty() || unsaid; }
    // The first error, else the first warning, else `fallback`.
    std::string FirstProblem(const std::string& fallback) const;
    // The notes, with the unknown tags in one of them.
    std::vector<std::string> Notes() const;
};

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// A file in memory being read; the bytes stay the caller's.
struct TiffSource {
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
};

// A file being written into `bytes`.
struct TiffSink {
    std::vector<std::uint8_t>* bytes = nullptr;
    std::uint64_t position = 0;
    bool outOfMemory = false;
};

// Null when libtiff cannot open it, with the reason in `messages`.  The
// source, the sink and the messages must outlive the handle.
TiffHandle OpenTiffForReading(TiffSource& source, TiffMessages& messages);
// `bigTiff` writes the 64-bit form, for files of 4 GiB and more.
TiffHandle OpenTiffForWriting(TiffSink& sink, bool bigTiff, TiffMessages& messages);

}  // namespace zuzuviz::codecs

#endif
