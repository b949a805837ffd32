// libvips as a peer of the tone road, through its C API: vips_hist_find
// for the counts, then vips_maplut through the curves built from them,
// written into a buffer of the caller's (no copy of the picture made).
// Kept apart so that only this file sees libvips's and GLib's headers.
#ifndef ZUZUVIZ_BENCH_VIPS_PEER_H
#define ZUZUVIZ_BENCH_VIPS_PEER_H

#include <cstdint>

namespace zuzuviz::bench {

// Starts libvips once, with its operation cache off (a cached histogram of
// the same buffer would time nothing).
bool StartVips(const char* program);

// The worker threads libvips runs its pipelines on (0: every core).
void SetVipsThreads(int threads);

// Counts the 3-band, 8-bit `pixels` (width x height, rows packed):
// counts[band][value].  False with a message on stderr when libvips fails.
bool VipsHistogram(const std::uint8_t* pixels, int width, int height, std::uint64_t counts[3][256]);

// Maps `pixels` through lut[value][band] into `out` (the same size).
bool VipsMapLut(const std::uint8_t* pixels, std::uint8_t* out, int width, int height, const std::uint8_t lut[256][3]);

}  // namespace zuzuviz::bench

#endif
