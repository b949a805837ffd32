// libtiff over files read and written by ranges (in memory or where they
// lie, through TiffFileReader and TiffFileWriter), with everything libtiff
// says about a file collected per handle (never printed), so that several
// files, or several pieces of one, can be read on several threads.
#ifndef ZUZUVIZ_CODECS_TIFF_MEMORY_IO_H
#define ZUZUVIZ_CODECS_TIFF_MEMORY_IO_H

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/tiff_codec.h"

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

// One handle's place in a file being read; the file stays the caller's,
// and several sources (one a handle) may read one file at once.
struct TiffSource {
    const TiffFileReader* file = nullptr;
    std::uint64_t position = 0;
};

// A file being written; `size` is the furthest byte written so far.
struct TiffSink {
    TiffFileWriter* file = nullptr;
    std::uint64_t position = 0;
    std::uint64_t size = 0;
};

// A file whose bytes are all in memory; they stay the caller's.
class TiffBytesReader final : public TiffFileReader {
  public:
    TiffBytesReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const override;

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A file written into `bytes`, grown as it needs; a seek past the end
// leaves zeros between.
class TiffBytesWriter final : public TiffFileWriter {
  public:
    explicit TiffBytesWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t size) override;
    bool outOfMemory = false;

  private:
    std::vector<std::uint8_t>& bytes_;
};

// Null when libtiff cannot open it, with the reason in `messages`.  The
// source, the sink and the messages must outlive the handle.
TiffHandle OpenTiffForReading(TiffSource& source, TiffMessages& messages);
// `bigTiff` writes the 64-bit form, for files of 4 GiB and more.
TiffHandle OpenTiffForWriting(TiffSink& sink, bool bigTiff, TiffMessages& messages);

}  // namespace zuzuviz::codecs

#endif
