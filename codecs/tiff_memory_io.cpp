#include "codecs/tiff_memory_io.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace zuzuviz::codecs {
namespace {

constexpr const char* kFileName = "TIFF";

// Warnings that say how a directory was written, not that its pixels are
// wrong.  libtiff reads past each of them as the format intends.
constexpr const char* kUnknownTag = "Unknown field with tag ";
constexpr const char* kHarmlessWarnings[] = {
    "tags are not sorted in ascending order",
    "does not end in null byte",
    "Defining non-color channels as ExtraSamples",
};

std::string Format(const char* module, const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&text[0], text.size(), format, arguments);
        text.resize(static_cast<std::size_t>(length));
    }
    if (module != nullptr && std::strcmp(module, kFileName) != 0 && module[0] != '\0') {
        text = std::string(module) + ": " + text;
    }
    return text;
}

// The handlers must not let an exception into libtiff's C frames.
int CollectError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
    auto* messages = static_cast<TiffMessages*>(user);
    try {
        messages->errors.push_back(Format(module, format, arguments));
    } catch (const std::bad_alloc&) {
        messages->unsaid = true;
    }
    return 1;  // handled: nothing more is printed
}

int CollectWarning(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
    auto* messages = static_cast<TiffMessages*>(user);
    try {
        std::string text = Format(module, format, arguments);
        const std::size_t unknown = text.find(kUnknownTag);
        if (unknown != std::string::npos) {
            const std::size_t start = unknown + std::strlen(kUnknownTag);
            messages->unknownTags.push_back(text.substr(start, text.find(' ', start) - start));
            return 1;
        }
        for (const char* harmless : kHarmlessWarnings) {
            if (text.find(harmless) != std::string::npos) {
                messages->notes.push_back(std::move(text));
                return 1;
            }
        }
        messages->warnings.push_back(std::move(text));
    } catch (const std::bad_alloc&) {
        messages->unsaid = true;
    }
    return 1;
}

// Messages that libtiff cannot tie to a file would go to its global
// handlers, which print on stderr: there are none.
void SilenceGlobalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

std::unique_ptr<TIFFOpenOptions, OptionsDeleter> CollectingOptions(TiffMessages& messages) {
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (options) {
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), CollectError, &messages);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), CollectWarning, &messages);
    }
    return options;
}

toff_t Seek(std::uint64_t& position, toff_t offset, int whence, std::uint64_t size) {
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = position;
    if (whence == SEEK_END) base = size;
    if (offset > std::numeric_limits<std::uint64_t>::max() - base) return static_cast<toff_t>(-1);
    position = base + offset;
    return position;
}

tmsize_t ReadSource(thandle_t handle, void* buffer, tmsize_t size) {
    auto* source = static_cast<TiffSource*>(handle);
    const std::uint64_t fileSize = source->file->Size();
    if (size <= 0 || source->position >= fileSize) return 0;
    const std::uint64_t left = fileSize - source->position;
    const std::uint64_t count = std::min<std::uint64_t>(left, static_cast<std::uint64_t>(size));
    const std::size_t read = source->file->ReadAt(source->position, buffer, static_cast<std::size_t>(count));
    source->position += read;
    return static_cast<tmsize_t>(read);
}

tmsize_t RefuseWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekSource(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    return Seek(source->position, offset, whence, source->file->Size());
}

toff_t SourceSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->file->Size(); }

tmsize_t RefuseRead(thandle_t, void*, tmsize_t) { return -1; }

tmsize_t WriteSink(thandle_t handle, void* buffer, tmsize_t size) {
    auto* sink = static_cast<TiffSink*>(handle);
    if (size <= 0) return 0;
    const auto count = static_cast<std::uint64_t>(size);
    if (count > std::numeric_limits<std::uint64_t>::max() - sink->position) return -1;
    if (!sink->file->WriteAt(sink->position, buffer, static_cast<std::size_t>(count))) return -1;
    sink->position += count;
    sink->size = std::max(sink->size, sink->position);
    return size;
}

toff_t SeekSink(thandle_t handle, toff_t offset, int whence) {
    auto* sink = static_cast<TiffSink*>(handle);
    return Seek(sink->position, offset, whence, sink->size);
}

toff_t SinkSize(thandle_t handle) { return static_cast<TiffSink*>(handle)->size; }

int CloseNothing(thandle_t) { return 0; }
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

}  // namespace

std::size_t TiffBytesReader::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    if (offset >= size_) return 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
    std::memcpy(buffer, data_ + offset, count);
    return count;
}

bool TiffBytesWriter::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (offset > bytes_.max_size() || size > bytes_.max_size() - offset) {
        outOfMemory = true;
        return false;
    }
    const auto end = static_cast<std::size_t>(offset + size);
    try {
        if (end > bytes_.size()) bytes_.resize(end);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
        return false;
    }
    std::memcpy(bytes_.data() + offset, data, size);
    return true;
}

std::string TiffMessages::FirstProblem(const std::string& fallback) const {
    if (!errors.empty()) return errors.front();
    if (!warnings.empty()) return warnings.front();
    if (unsaid) return "libtiff reported a problem that memory could not hold";
    return fallback;
}

std::vector<std::string> TiffMessages::Notes() const {
    std::vector<std::string> all = notes;
    if (!unknownTags.empty()) {
        std::string text = "tags the tool does not know were left out:";
        for (std::size_t i = 0; i < unknownTags.size(); ++i) text += (i == 0 ? " " : ", ") + unknownTags[i];
        all.push_back(std::move(text));
    }
    return all;
}

TiffHandle OpenTiffForReading(TiffSource& source, TiffMessages& messages) {
    SilenceGlobalHandlers();
    auto options = CollectingOptions(messages);
    if (!options) return TiffHandle();
    // "m": read through the procedures, never through a mapping of the bytes.
    return TiffHandle(TIFFClientOpenExt(kFileName, "rm", &source, ReadSource, RefuseWrite, SeekSource, CloseNothing,
                                        SourceSize, MapNothing, UnmapNothing, options.get()));
}

TiffHandle OpenTiffForWriting(TiffSink& sink, bool bigTiff, TiffMessages& messages) {
    SilenceGlobalHandlers();
    auto options = CollectingOptions(messages);
    if (!options) return TiffHandle();
    return TiffHandle(TIFFClientOpenExt(kFileName, bigTiff ? "w8m" : "wm", &sink, RefuseRead, WriteSink, SeekSink,
                                        CloseNothing, SinkSize, MapNothing, UnmapNothing, options.get()));
}

}  // namespace zuzuviz::codecs
