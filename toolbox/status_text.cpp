// One sentence for every status, in one table.
#include <zuzuviz/toolbox.h>

#include <cstddef>

namespace {

struct StatusText {
    zuzuviz_status status;
    const char* text;
};

constexpr StatusText kTexts[] = {
    {ZUZUVIZ_OK, "ok"},
    {ZUZUVIZ_ERR_NULL_ARGUMENT, "a required argument is null"},
    {ZUZUVIZ_ERR_SIZE, "the picture's width or height is not positive"},
    {ZUZUVIZ_ERR_STRIDE, "the stride is too small to hold a row of the picture"},
    {ZUZUVIZ_ERR_LAYOUT, "unknown sample layout"},
    {ZUZUVIZ_ERR_ALIGNMENT, "16-bit samples or their stride are not 2-byte aligned"},
    {ZUZUVIZ_ERR_TOO_LARGE, "the picture is too large to address"},
    {ZUZUVIZ_ERR_MODE, "unknown mode"},
    {ZUZUVIZ_ERR_CLIP, "a clip percentage is outside 0 to 50 or not a multiple of 0.001"},
    {ZUZUVIZ_ERR_OUTPUT_LEVELS, "an output level is outside 0 to 255"},
    {ZUZUVIZ_ERR_GAMMA, "gamma must be 0 (unset) or between 0.01 and 100"},
    {ZUZUVIZ_ERR_MIDTONE, "a midtone or target percentage is outside 0 to 100"},
    {ZUZUVIZ_ERR_SHAPE_CONFLICT, "gamma and a midtone other than 50 cannot both be set"},
    {ZUZUVIZ_ERR_STRENGTH, "strength is outside 0 to 100"},
    {ZUZUVIZ_ERR_REGION, "the region is empty or reaches outside the picture"},
    {ZUZUVIZ_ERR_MASK, "the mask stride is shorter than the picture's width"},
    {ZUZUVIZ_ERR_THREADS, "the thread count is negative or above 256"},
    {ZUZUVIZ_ERR_LEVELS,
     "levels out of range: input black must be below input white within 0 to 255, "
     "statistics levels 1 to 20"},
    {ZUZUVIZ_ERR_CHANNEL, "the channel is not 0 (red), 1 (green), 2 (blue) or 3 (combined)"},
    {ZUZUVIZ_ERR_DEPTH_MISMATCH, "8-bit and 16-bit data cannot be mixed"},
    {ZUZUVIZ_ERR_BITS, "bits must be 8 or 16"},
    {ZUZUVIZ_ERR_HISTOGRAM, "histogram arrays must have 256 or 65536 entries and the same total"},
    {ZUZUVIZ_ERR_BUFFER_TOO_SMALL, "the buffer is too small"},
    {ZUZUVIZ_ERR_FORMAT, "unknown curve file format, or one that cannot hold these curves"},
    {ZUZUVIZ_ERR_IO, "the curve file could not be read or written"},
    {ZUZUVIZ_ERR_CURVE_FILE, "the curve file is damaged"},
    {ZUZUVIZ_ERR_OUT_OF_MEMORY, "out of memory"},
    {ZUZUVIZ_ERR_INTERNAL, "internal error"},
    {ZUZUVIZ_ERR_NOTHING_TO_STRETCH, "all pixels have one value: nothing to stretch"},
    {ZUZUVIZ_ERR_WHITE_BALANCE, "unknown white balance"},
    {ZUZUVIZ_ERR_EQUALIZE, "tiles must be 1 to 64 across and down, and the clip limit 0 (none) to 1000"},
    {ZUZUVIZ_ERR_OPTIONS_SIZE,
     "the options' struct_size is unset or out of range, or sets options this library does not know"},
};

}  // namespace

extern "C" ZUZUVIZ_TOOLBOX_API const char* zuzuviz_status_text(zuzuviz_status status) {
    for (const StatusText& entry : kTexts) {
        if (entry.status == status) return entry.text;
    }
    return "unknown status";
}
