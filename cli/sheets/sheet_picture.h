// The pictures of a sheet: checking the caller's view of them, and
// scaling them into their cells.
#ifndef ZUZUVIZ_CLI_SHEETS_SHEET_PICTURE_H
#define ZUZUVIZ_CLI_SHEETS_SHEET_PICTURE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/sheets/sheet_data.h"
#include "cli/sheets/sheet_problem.h"

namespace zuzuviz::cli {

// Larger sides than this are refused as absurd rather than walked.
constexpr std::int64_t kMaxPictureSide = std::int64_t{1} << 20;
constexpr std::int64_t kMaxPictureStride = std::int64_t{1} << 36;

// Null rows, a side of 0 or less or above kMaxPictureSide, or a stride
// shorter than a row (or absurdly long) is a BadPicture; `which` names the
// picture in the message ("the before picture").
std::optional<SheetProblem> CheckPictureView(const PictureView& view, const std::string& which);

struct CellSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A very narrow picture is widened to this (or to the box, if smaller),
// so that a strip of a few pixels still shows its colours.
constexpr std::uint32_t kLeastShownSide = 8;

// The largest size with the picture's proportions that fits the box, no
// side below kLeastShownSide.  The picture's sides and the box's must be
// positive.
CellSize FitPicture(std::int64_t width, std::int64_t height, CellSize box);

// Scales a checked view to `size` by area averaging: each target pixel is
// the mean of the source area it covers, so large pictures shrink without
// aliasing and tiny ones grow as sharp blocks.  Writes Cairo's RGB24
// pixels (0x00RRGGBB in native words) to `target`, rows `targetStride`
// bytes apart.  False when the working rows cannot be allocated.
bool ScalePicture(const PictureView& view, CellSize size, std::uint8_t* target, std::size_t targetStride);

}  // namespace zuzuviz::cli

#endif
