// The curve-file entry points: choosing the form, and whole-file reads and
// writes.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "toolbox/curve_files.h"
#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

// Larger than any curve file this library writes (a 16-bit JSON file is
// under 2 MiB), small enough to read whole.
constexpr std::uint64_t kLargestFile = 64u << 20;

bool EndsWith(const std::string& text, const char* ending) {
    const std::size_t length = std::strlen(ending);
    if (text.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[text.size() - length + i];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != ending[i]) return false;
    }
    return true;
}

zuzuviz_curve_format FormatOfPath(const std::string& path) {
    if (EndsWith(path, ".json")) return ZUZUVIZ_FORMAT_JSON;
    if (EndsWith(path, ".cube")) return ZUZUVIZ_FORMAT_CUBE;
    return ZUZUVIZ_FORMAT_AUTO;
}

// JSON files open with a brace, after any blanks.
zuzuviz_curve_format FormatOfText(std::string_view text) {
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        return c == '{' ? ZUZUVIZ_FORMAT_JSON : ZUZUVIZ_FORMAT_CUBE;
    }
    return ZUZUVIZ_FORMAT_CUBE;
}

zuzuviz_status Render(const zuzuviz_curves& curves, zuzuviz_curve_format format, std::string* text) {
    if (format == ZUZUVIZ_FORMAT_JSON) {
        *text = CurvesToJson(curves);
        return ZUZUVIZ_OK;
    }
    if (format == ZUZUVIZ_FORMAT_CUBE) {
        // A luminance curve is not a per-channel lookup.
        if (curves.mode == ZUZUVIZ_LUMINANCE) return ZUZUVIZ_ERR_FORMAT;
        *text = CurvesToCube(curves);
        return ZUZUVIZ_OK;
    }
    return ZUZUVIZ_ERR_FORMAT;
}

// A name beside the target that no other writer, in this process or
// another, is using at the same moment.
std::string PartialName(const std::string& target) {
    static std::atomic<unsigned> serial{0};
    std::random_device entropy;
    return target + ".partial-" + std::to_string(entropy()) + "-" + std::to_string(serial++);
}

void Report(const FileFault& fault, zuzuviz_file_error* error) {
    if (error == nullptr) return;
    error->line = fault.line;
    std::snprintf(error->message, sizeof error->message, "%s", fault.message.c_str());
}

zuzuviz_curves* Parse(std::string_view text, zuzuviz_curve_format format, zuzuviz_file_error* error,
                      zuzuviz_status* status) {
    if (format == ZUZUVIZ_FORMAT_AUTO) format = FormatOfText(text);
    if (format != ZUZUVIZ_FORMAT_JSON && format != ZUZUVIZ_FORMAT_CUBE) {
        *status = ZUZUVIZ_ERR_FORMAT;
        return nullptr;
    }
    FileFault fault;
    std::unique_ptr<zuzuviz_curves> curves =
        format == ZUZUVIZ_FORMAT_JSON ? CurvesFromJson(text, &fault) : CurvesFromCube(text, &fault);
    if (!curves) {
        Report(fault, error);
        *status = ZUZUVIZ_ERR_CURVE_FILE;
        return nullptr;
    }
    *status = ZUZUVIZ_OK;
    return curves.release();
}

}  // namespace
}  // namespace zuzuviz::toolbox_impl

using namespace zuzuviz::toolbox_impl;

extern "C" {

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_write(const zuzuviz_curves* curves, zuzuviz_curve_format format,
                                                        char* buffer, size_t capacity, size_t* length) {
    if (curves == nullptr || length == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    if (buffer == nullptr && capacity != 0) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    return Guarded([&] {
        std::string text;
        const zuzuviz_status status = Render(*curves, format, &text);
        if (status != ZUZUVIZ_OK) return status;
        *length = text.size();
        if (capacity < text.size()) return ZUZUVIZ_ERR_BUFFER_TOO_SMALL;
        // NOLINTNEXTLINE(clang-analyzer-core.NonNullParamChecker): a null buffer has no capacity
        if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
        return ZUZUVIZ_OK;
    });
}

ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_save(const zuzuviz_curves* curves, const char* path,
                                                       zuzuviz_curve_format format) {
    if (curves == nullptr || path == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    return Guarded([&] {
        const std::string target = path;
        if (format == ZUZUVIZ_FORMAT_AUTO) format = FormatOfPath(target);
        std::string text;
        const zuzuviz_status status = Render(*curves, format, &text);
        if (status != ZUZUVIZ_OK) return status;
        // Written beside the target and renamed over it, so that a reader
        // never sees half a file.
        const std::string partial = PartialName(target);
        {
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            out.close();
            if (!out) {
                std::remove(partial.c_str());
                return ZUZUVIZ_ERR_IO;
            }
        }
        if (std::rename(partial.c_str(), target.c_str()) != 0) {
            std::remove(partial.c_str());
            return ZUZUVIZ_ERR_IO;
        }
        return ZUZUVIZ_OK;
    });
}

ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_curves_read(const char* text, size_t length, zuzuviz_curve_format format,
                                                        zuzuviz_file_error* error, zuzuviz_status* status) {
    if (error != nullptr) *error = zuzuviz_file_error{};
    return GuardedMake<zuzuviz_curves>(status, [&](zuzuviz_curves** made) {
        if (text == nullptr && length != 0) return ZUZUVIZ_ERR_NULL_ARGUMENT;
        zuzuviz_status result = ZUZUVIZ_OK;
        *made = Parse(std::string_view(text == nullptr ? "" : text, length), format, error, &result);
        return result;
    });
}

ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_curves_load(const char* path, zuzuviz_curve_format format,
                                                        zuzuviz_file_error* error, zuzuviz_status* status) {
    if (error != nullptr) *error = zuzuviz_file_error{};
    return GuardedMake<zuzuviz_curves>(status, [&](zuzuviz_curves** made) {
        if (path == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
        const std::string name = path;
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            Report(FileFault{0, "cannot open " + name}, error);
            return ZUZUVIZ_ERR_IO;
        }
        std::string text;
        char chunk[1 << 16];
        while (in) {
            in.read(chunk, sizeof chunk);
            text.append(chunk, static_cast<std::size_t>(in.gcount()));
            if (text.size() > kLargestFile) {
                Report(FileFault{0, name + " is larger than any curve file (64 MiB)"}, error);
                return ZUZUVIZ_ERR_CURVE_FILE;
            }
        }
        if (in.bad()) {
            Report(FileFault{0, "cannot read " + name}, error);
            return ZUZUVIZ_ERR_IO;
        }
        if (format == ZUZUVIZ_FORMAT_AUTO) format = FormatOfPath(name);
        zuzuviz_status result = ZUZUVIZ_OK;
        *made = Parse(text, format, error, &result);
        return result;
    });
}

}  // extern "C"
