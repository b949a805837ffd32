/* A toolbox host: one 16-bit grey ramp stretched per channel, its curves
   written as a .cube LUT to standard output's length, against a library of
   its header's version. */
#include <zuzuviz/toolbox.h>

#include <stdio.h>

int main(void) {
    uint16_t pixels[3 * 64];
    zuzuviz_image image;
    zuzuviz_options options = zuzuviz_default_options();
    zuzuviz_curves* curves;
    zuzuviz_status status;
    size_t length = 0;
    int x;
    for (x = 0; x < 64; ++x) pixels[3 * x] = pixels[3 * x + 1] = pixels[3 * x + 2] = (uint16_t)(20000 + 300 * x);
    image.pixels = pixels;
    image.width = 64;
    image.height = 1;
    image.stride = (ptrdiff_t)sizeof pixels;
    image.layout = ZUZUVIZ_RGB16;
    options.mode = ZUZUVIZ_PER_CHANNEL;
    options.clip_black = options.clip_white = 1.5;
    options.threads = 0;

    if (zuzuviz_version() != ZUZUVIZ_VERSION) {
        printf("the library is %d, its header %d\n", zuzuviz_version(), ZUZUVIZ_VERSION);
        return 1;
    }
    curves = zuzuviz_analyse(&image, &options, &status);
    if (curves == NULL) {
        printf("analyse: %s\n", zuzuviz_status_text(status));
        return 1;
    }
    status = zuzuviz_apply(&image, curves, 2);
    zuzuviz_curves_write(curves, ZUZUVIZ_FORMAT_CUBE, NULL, 0, &length);
    printf("apply: %s, first %u, last %u, cube of %lu bytes\n", zuzuviz_status_text(status), (unsigned)pixels[0],
           (unsigned)pixels[3 * 63], (unsigned long)length);
    zuzuviz_curves_free(curves);
    return status == ZUZUVIZ_OK && pixels[0] == 0 && pixels[3 * 63] == 65535 ? 0 : 1;
}
