// A C++ program that uses the classes from the installed static library.
#include <cstdio>

#include "image/dib_image.h"
#include "tone/tone_levels.h"

int main() {
    zuzuviz::DIBImage image;
    image.Create(8, 8, 24);
    zuzuviz::ToneLevels levels;
    const int counted = levels.AccumulateHistogram(image, 0, 0, 0, 0, 1, 1);
    std::printf("counted %d, pixels %u\n", counted, levels.GetPixelCount());
    return counted == 1 && levels.GetPixelCount() == 64 ? 0 : 1;
}
