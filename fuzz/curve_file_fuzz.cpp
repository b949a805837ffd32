// Feeds arbitrary bytes to the toolbox's curve-file readers, JSON and .cube
// alike (the first byte picks the reader, the rest is the file).
//
// Beyond surviving the sanitizers, every input must keep three promises:
// - a refusal is ZUZUVIZ_ERR_CURVE_FILE with a message and a line within
//   the text (line 0 only for files that could not be read at all);
// - accepted curves have tables of the right length, every entry of which
//   is read (so that uninitialised memory shows), and points in range;
// - accepted curves write out in JSON, and in .cube unless they are
//   luminance curves, and that text reads back to the same tables.
#include <zuzuviz/toolbox.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

[[noreturn]] void Broken(const char* promise) {
    std::fprintf(stderr, "curve_file_fuzz: %s\n", promise);
    std::abort();
}

std::uint64_t TableSum(const zuzuviz_curves* curves, int channel) {
    const std::size_t levels = zuzuviz_curves_levels(curves);
    std::uint64_t sum = 0;
    if (zuzuviz_curves_bits(curves) == 8) {
        const std::uint8_t* table = zuzuviz_curves_table8(curves, channel);
        if (table == nullptr) return UINT64_MAX;
        for (std::size_t i = 0; i < levels; ++i) sum = sum * 31 + table[i];
    } else {
        const std::uint16_t* table = zuzuviz_curves_table16(curves, channel);
        if (table == nullptr) return UINT64_MAX;
        for (std::size_t i = 0; i < levels; ++i) sum = sum * 31 + table[i];
    }
    return sum;
}

std::size_t Lines(const char* text, std::size_t length) {
    return static_cast<std::size_t>(std::count(text, text + length, '\n')) + 1;
}

void CheckWritten(const zuzuviz_curves* curves, zuzuviz_curve_format format) {
    std::size_t length = 0;
    const zuzuviz_status sized = zuzuviz_curves_write(curves, format, nullptr, 0, &length);
    if (sized == ZUZUVIZ_ERR_FORMAT) {
        if (format == ZUZUVIZ_FORMAT_CUBE && zuzuviz_curves_mode(curves) == ZUZUVIZ_LUMINANCE) return;
        Broken("accepted curves cannot be written");
    }
    std::string text(length, '\0');
    if (zuzuviz_curves_write(curves, format, text.data(), text.size(), &length) != ZUZUVIZ_OK) {
        Broken("writing into a buffer of the size asked for failed");
    }
    zuzuviz_file_error error;
    zuzuviz_status status;
    zuzuviz_curves* back = zuzuviz_curves_read(text.data(), text.size(), format, &error, &status);
    if (back == nullptr) Broken("written curves do not read back");
    for (int c = 0; c < 3; ++c) {
        if (TableSum(back, c) != TableSum(curves, c)) Broken("written curves read back different");
    }
    zuzuviz_curves_free(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const zuzuviz_curve_format format = static_cast<zuzuviz_curve_format>(data[0] % 3);
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    zuzuviz_file_error error;
    zuzuviz_status status = ZUZUVIZ_OK;
    zuzuviz_curves* curves = zuzuviz_curves_read(text, length, format, &error, &status);
    if (curves == nullptr) {
        if (status != ZUZUVIZ_ERR_CURVE_FILE) Broken("a refusal that is not ZUZUVIZ_ERR_CURVE_FILE");
        if (error.message[0] == '\0' || std::memchr(error.message, '\0', sizeof error.message) == nullptr) {
            Broken("a refusal without a message");
        }
        if (error.line < 1 || static_cast<std::size_t>(error.line) > Lines(text, length) + 1) {
            Broken("a refusal whose line is outside the text");
        }
        return 0;
    }
    const std::int32_t top = static_cast<std::int32_t>(zuzuviz_curves_levels(curves)) - 1;
    for (int c = 0; c < 4; ++c) {
        std::int32_t black = -1, white = -1;
        if (zuzuviz_curves_points(curves, c, &black, &white) != ZUZUVIZ_OK) Broken("points unreadable");
        if (black < 0 || black > top || white < 0 || white > top) Broken("points out of range");
        if (c < 3 && TableSum(curves, c) == UINT64_MAX) Broken("a channel without a table");
    }
    CheckWritten(curves, ZUZUVIZ_FORMAT_JSON);
    CheckWritten(curves, ZUZUVIZ_FORMAT_CUBE);
    zuzuviz_curves_free(curves);
    return 0;
}
