// A picture's rows in the form its output plan writes them: the samples of
// the planned layout at the planned depth, one row at a time, for encoders
// that take rows of a file's own samples.
#ifndef ZUZUVIZ_CODECS_PLANNED_ROWS_H
#define ZUZUVIZ_CODECS_PLANNED_ROWS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/output_plan.h"
#include "codecs/picture.h"

namespace zuzuviz::codecs {

// Samples a pixel of a written layout: 1 for grey and palette indices, 2
// for grey + alpha, 3 for RGB, 4 for RGBA.
unsigned PlannedSamplesPerPixel(PixelLayout layout);

// Writes the picture's rows as `plan` lays them out: 1-, 2- and 4-bit
// samples packed most significant bits first, each row starting on a byte;
// 16-bit samples host-endian.
class PlannedRows {
  public:
    PlannedRows(const Picture& picture, const OutputPlan& plan);

    // False when a row's bytes do not fit in memory's arithmetic or its
    // buffer cannot be had; call it once before Row.
    bool Prepare();
    std::size_t RowBytes() const { return rowBytes_; }
    // Row y (below the picture's height) in the written form: the
    // picture's own row where it already has that form, else a buffer that
    // the next call overwrites.
    const std::uint8_t* Row(std::uint32_t y);

  private:
    const Picture& picture_;
    const OutputPlan& plan_;
    unsigned count_ = 0;               // written samples a pixel
    unsigned from_[4] = {0, 0, 0, 0};  // the picture's sample for each written one
    bool direct_ = false;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> row_;
};

}  // namespace zuzuviz::codecs

#endif
