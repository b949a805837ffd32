// The options as callers built against any release of the header hand them
// over: struct_size bytes of theirs, read into and written from this
// library's own, so that the options can grow without breaking a caller.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "toolbox/toolbox_objects.h"

namespace zuzuviz::toolbox_impl {
namespace {

bool SizeAccepted(std::size_t size) { return size >= kFirstOptionsSize && size <= ZUZUVIZ_OPTIONS_MAX_SIZE; }

}  // namespace

zuzuviz_options DefaultOptions() {
    zuzuviz_options options{};
    options.struct_size = sizeof(zuzuviz_options);
    options.mode = ZUZUVIZ_COMBINED;
    options.clip_black = 0.5;
    options.clip_white = 0.5;
    options.output_black = 0.0;
    options.output_white = 255.0;
    options.gamma = 0.0;
    options.midtone = 50.0;
    options.strength = 100.0;
    options.region = zuzuviz_rect{0, 0, 0, 0};
    options.mask = nullptr;
    options.mask_stride = 0;
    options.count_transparent = 0;
    options.threads = 1;
    return options;
}

zuzuviz_status ReadOptions(const zuzuviz_options* given, zuzuviz_options* full) {
    *full = DefaultOptions();
    if (given == nullptr) return ZUZUVIZ_OK;
    // struct_size is the first field of every release's struct.
    const std::size_t size = given->struct_size;
    if (!SizeAccepted(size)) return ZUZUVIZ_ERR_OPTIONS_SIZE;
    const auto* bytes = reinterpret_cast<const unsigned char*>(given);
    for (std::size_t at = sizeof(zuzuviz_options); at < size; ++at) {
        if (bytes[at] != 0) return ZUZUVIZ_ERR_OPTIONS_SIZE;
    }
    std::memcpy(full, given, std::min(size, sizeof(zuzuviz_options)));
    full->struct_size = sizeof(zuzuviz_options);
    return ZUZUVIZ_OK;
}

zuzuviz_status WriteOptions(const zuzuviz_options& full, zuzuviz_options* given) {
    const std::size_t size = given->struct_size;
    if (!SizeAccepted(size)) return ZUZUVIZ_ERR_OPTIONS_SIZE;
    auto* bytes = reinterpret_cast<unsigned char*>(given);
    std::memset(bytes, 0, size);
    std::memcpy(bytes, &full, std::min(size, sizeof(zuzuviz_options)));
    given->struct_size = static_cast<std::uint32_t>(size);
    return ZUZUVIZ_OK;
}

}  // namespace zuzuviz::toolbox_impl

extern "C" ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_init_options(zuzuviz_options* options, size_t struct_size) {
    if (options == nullptr) return ZUZUVIZ_ERR_NULL_ARGUMENT;
    if (!zuzuviz::toolbox_impl::SizeAccepted(struct_size)) return ZUZUVIZ_ERR_OPTIONS_SIZE;
    options->struct_size = static_cast<std::uint32_t>(struct_size);
    return zuzuviz::toolbox_impl::WriteOptions(zuzuviz::toolbox_impl::DefaultOptions(), options);
}
