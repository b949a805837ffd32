#include "cli/demo/sample_picture.h"

#include <algorithm>
#include <cmath>

namespace zuzuviz::cli {
namespace {

struct Rgb {
    double red;
    double green;
    double blue;
};

Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t};
}

// Grain that is the same on every run and every platform.
double Grain(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFu) / 255.0 - 0.5;
}

Rgb Scene(int x, int y) {
    const double fx = x;
    const double farRidge = 175 + 22 * std::sin(fx / 52.0) + 10 * std::sin(fx / 19.0 + 1.3);
    const double nearRidge = 228 + 18 * std::sin(fx / 71.0 + 2.1) + 7 * std::sin(fx / 15.0);
    const double shore = 276 + 4 * std::sin(fx / 33.0);
    const double sunDistance = std::hypot(fx - 352.0, y - 86.0);

    if (y < farRidge) {
        Rgb sky = Mix({40, 90, 190}, {200, 215, 235}, y / farRidge);
        if (sunDistance < 34) return {255, 236, 170};
        const double glow = std::max(0.0, 1.0 - (sunDistance - 34) / 90.0);
        return Mix(sky, {255, 220, 160}, 0.6 * glow * glow);
    }
    if (y < nearRidge) return Mix({80, 110, 150}, {60, 90, 110}, (y - farRidge) / 60.0);
    if (y < shore) return Mix({60, 140, 55}, {25, 80, 30}, (y - nearRidge) / (shore - nearRidge));
    // A lake that mirrors the sky, darker and streaked.
    const double depth = (y - shore) / (kSampleHeight - shore);
    Rgb water = Mix({150, 175, 210}, {20, 45, 90}, depth);
    if (std::fabs(fx - 352.0) < 30 * (1 - depth) && std::sin(y * 1.7) > 0.2) {
        water = Mix(water, {255, 230, 170}, 0.7);
    }
    return water;
}

}  // namespace

bool MakeSamplePicture(codecs::Picture& picture) {
    if (!picture.Allocate(kSampleWidth, kSampleHeight, 3, 8).ok()) return false;
    picture.info = codecs::PictureInfo();
    for (int y = 0; y < kSampleHeight; ++y) {
        std::uint8_t* pixel = picture.Row(static_cast<std::uint32_t>(y));
        for (int x = 0; x < kSampleWidth; ++x, pixel += 3) {
            const Rgb colour = Scene(x, y);
            const double grain = 14 * Grain(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            // Faded into levels 72..170 or so, with a warm cast.
            const auto fade = [&](double value, double cast) {
                const double faded = 72 + 0.38 * (value + grain) + cast;
                return static_cast<std::uint8_t>(std::clamp(faded, 0.0, 255.0));
            };
            pixel[0] = fade(colour.red, 10);
            pixel[1] = fade(colour.green, 3);
            pixel[2] = fade(colour.blue, -6);
        }
    }
    return true;
}

}  // namespace zuzuviz::cli
