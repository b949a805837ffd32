// What a PassScratch holds for the fast sample passes.  Each table is taken
// the first time a pass needs it and kept for the next call.
#ifndef ZUZUVIZ_TONE_PASS_SCRATCH_TABLES_H
#define ZUZUVIZ_TONE_PASS_SCRATCH_TABLES_H

#include <cstdint>
#include <memory>

#include "tone/sample_passes.h"

namespace zuzuviz::tone {

struct PassScratch::Tables {
    // 65,536 counters indexed by two bytes (256 KB); all zero between calls.
    std::unique_ptr<std::uint32_t[]> pairCounts;
    // 65,536 counters per channel for 16-bit samples (768 KB); all zero
    // between calls.
    std::unique_ptr<std::uint32_t[]> wideCounts;
    // Up to three tables that rewrite two neighbouring bytes at once
    // (128 KB each), and the byte tables per pixel offset they were built
    // from, so that the stripes of one picture build them once.
    std::unique_ptr<std::uint16_t[]> pairCurves;
    std::uint8_t pairCurveSource[4][256] = {};
    int pairCurveStep = 0;  // 0: pairCurves holds nothing yet
};

}  // namespace zuzuviz::tone

#endif
