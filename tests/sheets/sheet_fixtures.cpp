#include "tests/sheets/sheet_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <cairo.h>

#include "cli/sheets/sheet_picture.h"
#include "exports/enhancement_driver.h"
#include "image/dib_image.h"
#include "tone/tone_levels.h"

// Fontconfig 2.14 loses a few hundred bytes once a process while it parses
// its configuration; LeakSanitizer would fail every suite that draws text.
// Only that library's own allocations are excused.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace zuzuviz::testing {
namespace {

// The picture as a 24-bit DIB: bottom row stored first, blue-green-red.
bool ToDib(const RgbPicture& picture, DIBImage& image) {
    image.Create(static_cast<std::int32_t>(picture.width), static_cast<std::int32_t>(picture.height), 24);
    if (!image.IsValid()) return false;
    for (std::int64_t y = 0; y < picture.height; ++y) {
        std::uint8_t* row = image.GetRow(static_cast<std::int32_t>(picture.height - 1 - y));
        const std::uint8_t* source = &picture.rgb[static_cast<std::size_t>(3 * picture.width * y)];
        for (std::int64_t x = 0; x < picture.width; ++x) {
            row[3 * x] = source[3 * x + 2];
            row[3 * x + 1] = source[3 * x + 1];
            row[3 * x + 2] = source[3 * x];
        }
    }
    return true;
}

// A hash of the position, for grain without a pattern.
std::uint32_t Noise(int x, int y) {
    std::uint32_t hash = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
    hash ^= hash >> 15;
    hash *= 0x2C1B3C6Du;
    hash ^= hash >> 12;
    return hash;
}

std::uint8_t Mix(double from, double to, double share) {
    return static_cast<std::uint8_t>(std::clamp(from + (to - from) * share, 0.0, 255.0));
}

}  // namespace

cli::PictureView RgbPicture::View() const { return {rgb.data(), width, height, 3 * width, cli::ChannelOrder::Rgb}; }

RgbPicture PaintPicture(std::int64_t width, std::int64_t height, const std::function<Rgb(int x, int y)>& pixel) {
    RgbPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(3 * width * height));
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb colour = pixel(x, y);
            picture.rgb[at++] = colour.red;
            picture.rgb[at++] = colour.green;
            picture.rgb[at++] = colour.blue;
        }
    }
    return picture;
}

cli::Histogram CountHistogram(const RgbPicture& picture) {
    cli::Histogram histogram{};
    for (std::size_t at = 0; at < picture.rgb.size(); at += 3) {
        for (int channel = 0; channel < 3; ++channel) ++histogram[channel][picture.rgb[at + channel]];
    }
    return histogram;
}

cli::Curves StraightStretch(int black, int white) {
    cli::ChannelCurve curve{};
    for (int value = 0; value < 256; ++value) {
        const double stretched = (value - black) * 255.0 / (white - black);
        curve[value] = static_cast<std::uint8_t>(std::clamp(std::lround(stretched), 0L, 255L));
    }
    return {curve, curve, curve};
}

bool StretchWithLibrary(const RgbPicture& before, std::uint16_t level, bool perChannel, RgbPicture& after,
                        cli::SheetContent& content) {
    DIBImage image;
    if (!ToDib(before, image)) return false;
    ToneLevels levels;
    if (!levels.AccumulateHistogram(image, 0, 0, 0, 0, 0, 1)) return false;
    const std::int32_t clip = ClipCount(levels.GetPixelCount(), level);
    // The points as the stretches search for them (as `stats` reports them).
    const auto pair = [&](std::int32_t count, std::int16_t channel) {
        return cli::PointPair{static_cast<std::uint8_t>(levels.FindLowLevel(count, channel)),
                              static_cast<std::uint8_t>(levels.FindHighLevel(count, channel))};
    };
    const int built = perChannel ? levels.StretchChannels(clip, 50.0) : levels.StretchCombined(clip, 50.0);
    if (!built) return false;
    content.points = perChannel ? cli::StretchPoints::PerChannel(pair(clip, Red), pair(clip, Green), pair(clip, Blue))
                                : cli::StretchPoints::ForAll(pair(clip * 3, Combined));
    for (int value = 0; value < 256; ++value) {
        for (int channel = 0; channel < 3; ++channel) {
            content.curves[channel][value] = levels.curveTable[value][channel];
        }
    }
    after = before;
    for (std::size_t at = 0; at < after.rgb.size(); at += 3) {
        for (int channel = 0; channel < 3; ++channel) {
            after.rgb[at + channel] = content.curves[channel][after.rgb[at + channel]];
        }
    }
    content.before = {before.View(), CountHistogram(before)};
    content.after = cli::SheetSide{after.View(), CountHistogram(after)};
    return true;
}

Rgb SheetAt(const cli::SheetPixels& sheet, int x, int y) {
    const std::uint8_t* pixel =
        &sheet.rgb[static_cast<std::size_t>(y) * sheet.stride + 3 * static_cast<std::size_t>(x)];
    return {pixel[0], pixel[1], pixel[2]};
}

std::vector<std::uint8_t> ThumbnailPng(const RgbPicture& picture, std::uint32_t maxSide) {
    const cli::CellSize size = cli::FitPicture(picture.width, picture.height, {maxSide, maxSide});
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(size.width), static_cast<int>(size.height));
    std::vector<std::uint8_t> png;
    cairo_surface_flush(surface);
    if (cli::ScalePicture(picture.View(), size, cairo_image_surface_get_data(surface),
                          static_cast<std::size_t>(cairo_image_surface_get_stride(surface)))) {
        cairo_surface_mark_dirty(surface);
        cairo_surface_write_to_png_stream(
            surface,
            [](void* closure, const unsigned char* data, unsigned int length) {
                auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
                bytes->insert(bytes->end(), data, data + length);
                return CAIRO_STATUS_SUCCESS;
            },
            &png);
    }
    cairo_surface_destroy(surface);
    return png;
}

RgbPicture FadedLandscape(std::int64_t width, std::int64_t height) {
    const double w = static_cast<double>(width);
    const double h = static_cast<double>(height);
    return PaintPicture(width, height, [&](int x, int y) {
        const double across = x / w;
        const double down = y / h;
        // A clear scene first, then flattened into a warm band of levels.
        const double grain = static_cast<double>(Noise(x, y) % 7) - 3.0;
        double red = 60 + 160 * down, green = 100 + 110 * down, blue = 190 + 20 * down;
        const double sunX = (across - 0.72) * w / h, sunY = down - 0.22;
        const double sun = sunX * sunX + sunY * sunY;
        if (sun < 0.01) {
            red = 255, green = 230, blue = 150;
        } else if (sun < 0.05) {
            const double glow = (0.05 - sun) / 0.04;
            red += (255 - red) * glow * 0.5, green += (220 - green) * glow * 0.4;
        }
        const double far = 0.44 + 0.06 * std::sin(across * 9.0) + 0.03 * std::sin(across * 23.0);
        const double near = 0.6 + 0.05 * std::sin(across * 6.0 + 1.0);
        if (down > far) {
            const double depth = (down - far) * 4;
            red = 90 - 30 * depth, green = 100 - 25 * depth, blue = 125 - 20 * depth;
        }
        if (down > near) {
            const double depth = (down - near) * 4;
            red = 40 + 30 * depth + grain, green = 120 - 40 * depth + 2 * grain, blue = 25 + grain;
        }
        if (down > 0.8) {
            const double ripple = 12 * std::sin(y * 1.7 + std::sin(x * 0.05) * 2);
            red = 120 - 90 * (down - 0.8) + ripple, green = 140 - 90 * (down - 0.8) + ripple,
            blue = 175 - 60 * (down - 0.8) + ripple;
        }
        return Rgb{Mix(128, red + grain, 0.45), Mix(116, green + grain, 0.42), Mix(96, blue + grain, 0.38)};
    });
}

}  // namespace zuzuviz::testing
