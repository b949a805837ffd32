// Pictures as plain RGB rows for the sheet and report suites, and the
// content of a sheet for the stretch the library builds on one.
#ifndef ZUZUVIZ_TESTS_SHEETS_SHEET_FIXTURES_H
#define ZUZUVIZ_TESTS_SHEETS_SHEET_FIXTURES_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/sheets/sheet_data.h"
#include "tests/support/dib_fixtures.h"

namespace zuzuviz::testing {

// Top row first, red, green, blue, rows packed.
struct RgbPicture {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> rgb;

    cli::PictureView View() const;
};

RgbPicture PaintPicture(std::int64_t width, std::int64_t height, const std::function<Rgb(int x, int y)>& pixel);
cli::Histogram CountHistogram(const RgbPicture& picture);

// The same curve for the three channels: a straight stretch from black to
// white.
cli::Curves StraightStretch(int black, int white);

// `after` and `content` for the stretch the library builds on `before` at
// `level` (one curve for all, or points per channel), as the tool shows
// it; `content` views `before` and `after`, which must outlive it.  False
// when the library refuses the picture.
bool StretchWithLibrary(const RgbPicture& before, std::uint16_t level, bool perChannel, RgbPicture& after,
                        cli::SheetContent& content);

// The sheet pixel at (x, y) from its top-left corner.
Rgb SheetAt(const cli::SheetPixels& sheet, int x, int y);

// The picture fitted into maxSide x maxSide and encoded as PNG (by Cairo).
std::vector<std::uint8_t> ThumbnailPng(const RgbPicture& picture, std::uint32_t maxSide);

// A faded, warm landscape: a sky, a sun, two ranges of hills and water.
RgbPicture FadedLandscape(std::int64_t width, std::int64_t height);

}  // namespace zuzuviz::testing

#endif
