/* A toolbox host that hands its options over in exactly the bytes its
   header gives them: each copy ends at a page the process cannot touch, so
   a library that read or wrote one byte past struct_size would crash.

   Prints one line per call, "name status checksum", for the check script to
   compare between libraries.  Built against today's header, or with
   ADDED_OPTION against one with an option more (argument "set" sets it). */
/* mmap's MAP_ANONYMOUS, whatever the C dialect. */
#define _DEFAULT_SOURCE
#include <zuzuviz/toolbox.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#ifndef ADDED_OPTION
/* Nothing may hide in tail padding: a field a later release put there would
   not grow struct_size, so an older library could not tell it was set.  A
   release that adds fields names its last one here. */
typedef char
    options_end_without_padding[sizeof(zuzuviz_options) == offsetof(zuzuviz_options, reserved) + sizeof(int32_t) ? 1
                                                                                                                 : -1];
#endif

#define WIDTH 24
#define HEIGHT 16

static uint8_t pixels[HEIGHT][WIDTH * 3];

static uint32_t Checksum(const void* data, size_t size) {
    const uint8_t* bytes = (const uint8_t*)data;
    uint32_t hash = 2166136261u;
    size_t i;
    for (i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

/* Room for one zuzuviz_options that ends where an unreadable page starts. */
static zuzuviz_options* GuardedOptions(void) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    uint8_t* area = (uint8_t*)mmap(NULL, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED || mprotect(area + page, page, PROT_NONE) != 0) return NULL;
    return (zuzuviz_options*)(area + page - sizeof(zuzuviz_options));
}

static zuzuviz_image Picture(void) {
    zuzuviz_image image;
    int x, y;
    for (y = 0; y < HEIGHT; ++y) {
        for (x = 0; x < WIDTH; ++x) {
            pixels[y][3 * x] = (uint8_t)(60 + 4 * x);
            pixels[y][3 * x + 1] = (uint8_t)(40 + 5 * y + x);
            pixels[y][3 * x + 2] = (uint8_t)(90 + 2 * x + 3 * y);
        }
    }
    image.pixels = pixels;
    image.width = WIDTH;
    image.height = HEIGHT;
    image.stride = WIDTH * 3;
    image.layout = ZUZUVIZ_RGB8;
    return image;
}

int main(int argc, char** argv) {
    zuzuviz_options* options = GuardedOptions();
    zuzuviz_options* recorded = GuardedOptions();
    zuzuviz_histogram* histogram;
    zuzuviz_curves* curves;
    zuzuviz_status status;
    zuzuviz_image image;
    if (options == NULL || recorded == NULL) return 2;

    *options = zuzuviz_default_options();
    options->mode = ZUZUVIZ_PER_CHANNEL;
    options->clip_black = 1.5;
    options->clip_white = 0.7;
    options->strength = 80.0;
#ifdef ADDED_OPTION
    if (argc > 1 && strcmp(argv[1], "set") == 0) options->added_option = 1.0;
#else
    (void)argc;
    (void)argv;
#endif
    printf("size %u\n", (unsigned)options->struct_size);
    printf("check %d\n", (int)zuzuviz_check_options(options));

    image = Picture();
    status = zuzuviz_enhance(&image, options);
    printf("enhance %d %08x\n", (int)status, (unsigned)Checksum(pixels, sizeof pixels));

    image = Picture();
    histogram = zuzuviz_histogram_new(8, &status);
    status = zuzuviz_histogram_count(histogram, &image, options);
    printf("count %d %08x\n", (int)status,
           (unsigned)Checksum(zuzuviz_histogram_counts(histogram, 3), 256 * sizeof(uint64_t)));
    curves = zuzuviz_curves_from_histogram(histogram, options, &status);
    printf("curves %d %08x\n", (int)status, curves ? (unsigned)Checksum(zuzuviz_curves_table8(curves, 0), 256) : 0u);
    zuzuviz_curves_free(curves);
    zuzuviz_histogram_free(histogram);

    curves = zuzuviz_analyse(&image, options, &status);
    printf("analyse %d\n", (int)status);
    if (curves != NULL) {
        *recorded = zuzuviz_default_options();
        recorded->clip_black = 9.0;
        status = zuzuviz_curves_options(curves, recorded);
        printf("recorded %d size %u mode %d clips %.3f %.3f strength %.1f\n", (int)status,
               (unsigned)recorded->struct_size, (int)recorded->mode, recorded->clip_black, recorded->clip_white,
               recorded->strength);
        zuzuviz_curves_free(curves);
    }
    return 0;
}
