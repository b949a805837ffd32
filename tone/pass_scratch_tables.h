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
    // For 16-bit samples, 65,536 byte counters per channel (192 KB, so
    // that the levels a photo touches stay in the first-level cache) and
    // the carries out of them, each worth 256 (768 KB, rarely touched); all
    // zero between calls.
    std::unique_ptr<std::uint8_t[]> byteCounts;
    std::unique_ptr<std::uint32_t[]> carryCounts;
    // Up to three tables that rewrite two neighbouring bytes at once
    // (128 KB each), and the byte tables per pixel offset they were built
    // from, so that the stripes of one picture build them once.
    std::unique_ptr<std::uint16_t[]> pairCurves;
    std::uint8_t pairCurveSource[4][256] = {};
    int pairCurveStep = 0;  // 0: pairCurves holds nothing yet
};

}  // namespace zuzuviz::tone

#endif
