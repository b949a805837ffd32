/*
 * zuzuviz toolbox: the tonal-range correction of zuzuviz with every control
 * exposed, for pictures in memory of 8 or 16 bits a sample.
 *
 * The road: count a histogram of the picture (zuzuviz_histogram), find
 * black and white points on it and build curves (zuzuviz_curves), then
 * rewrite the picture through the curves.  zuzuviz_enhance does all three;
 * zuzuviz_analyse and zuzuviz_apply split it, so that one curve can be
 * saved, reloaded and applied to many pictures, and a histogram can be
 * counted over several pictures and summed.
 *
 * With clip_black = clip_white = level x 0.1 (level 1..20), combined or
 * per-channel mode and every other option at its default, the toolbox
 * rewrites a picture to exactly the bytes of ZREnhanceDIB and
 * ZUZuvizEnhanceDIB.
 *
 * Every function checks its arguments and answers a status instead of
 * crashing; objects returned are the caller's, to be freed with the
 * matching _free function.  Objects may be shared between threads for
 * reading; a histogram being counted into belongs to one caller.
 */
#ifndef ZUZUVIZ_TOOLBOX_H
#define ZUZUVIZ_TOOLBOX_H

#include <stddef.h>
#include <stdint.h>

#include <zuzuviz/version.h>

#if defined(__GNUC__)
#define ZUZUVIZ_TOOLBOX_API __attribute__((visibility("default")))
#else
#define ZUZUVIZ_TOOLBOX_API
#endif
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define ZUZUVIZ_TOOLBOX_INLINE inline
#else
#define ZUZUVIZ_TOOLBOX_INLINE __inline
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sample layouts.  8-bit layouts hold one byte a sample; 16-bit layouts one
 * native-endian uint16_t a sample (pixels and stride 2-byte aligned).
 * Alpha is never rewritten. */
typedef enum {
    ZUZUVIZ_BGR8 = 0,
    ZUZUVIZ_RGB8 = 1,
    ZUZUVIZ_BGRA8 = 2,
    ZUZUVIZ_RGBA8 = 3,
    ZUZUVIZ_GREY8 = 4,
    ZUZUVIZ_RGB16 = 5,
    ZUZUVIZ_BGR16 = 6,
    ZUZUVIZ_RGBA16 = 7,
    ZUZUVIZ_BGRA16 = 8,
    ZUZUVIZ_GREY16 = 9,
    ZUZUVIZ_GREYA8 = 10, /* grey, then alpha */
    ZUZUVIZ_GREYA16 = 11,
    ZUZUVIZ_LAYOUT_MAX_ENUM = 0x7FFFFFFF /* keeps any 32-bit value a caller passes a valid enum */
} zuzuviz_layout;

/* How black and white points are found.
 *   COMBINED     red, green and blue counted together (three entries a
 *                pixel, the clip counts tripled), one curve for all three.
 *   PER_CHANNEL  points and a curve per channel; removes a colour cast.
 *   LUMINANCE    the cast removed but the brightness kept: the per-channel
 *                curves are applied, then each pixel is scaled so that its
 *                luminance follows the combined curve, with its colours
 *                kept from spreading much wider than the combined curve
 *                alone would spread them, so that a dark, nearly neutral
 *                pixel cannot turn into a saturated one.  Exactly, per
 *                pixel, with Y(r, g, b) = 299 r + 587 g + 114 b (weights
 *                of 1000) and spread(c) = the largest channel less the
 *                smallest:
 *                  r', g', b' = per-channel curves of r, g, b
 *                  level      = (Y(r, g, b) + 500) / 1000 (integer division)
 *                  target     = combined curve at level
 *                  g          = 1000 target / Y', Y' = Y(r', g', b')
 *                  s          = c' x g, each channel (Y' = 0: grey at the
 *                               target)
 *                  p          = combined curve at c, each channel
 *                  c''        = s rounded half up where spread(s) <=
 *                               spread(p) + 25 x 257; else
 *                               p + (s - p) x 25 x 257 / (spread(s) - spread(p)),
 *                               rounded half up: the pixel moved toward its
 *                               combined-curve colour until its spread is
 *                               25 levels (a tenth of the range) wider than
 *                               that colour's; either way clamped to
 *                               0..top (so a saturated channel stops where
 *                               it is and that pixel falls short of the
 *                               target).  In double precision, the ratios
 *                               multiplied out so that each pixel needs one
 *                               division.
 *                  out        = c + (c'' - c) x strength / 100, rounded half up
 *                The combined curve carries the shape, output levels and
 *                gamma; the per-channel curves only stretch.  A grey
 *                picture gets the combined curve.  The arithmetic is done
 *                at 16 bits at both depths (8-bit samples x 257 in, then
 *                (v + 128) / 257 out), on tables of 65,536 entries, so the
 *                8-bit result is the 16-bit result rounded. */
typedef enum {
    ZUZUVIZ_COMBINED = 0,
    ZUZUVIZ_PER_CHANNEL = 1,
    ZUZUVIZ_LUMINANCE = 2,
    ZUZUVIZ_MODE_MAX_ENUM = 0x7FFFFFFF
} zuzuviz_mode;

typedef enum {
    ZUZUVIZ_OK = 0,
    ZUZUVIZ_ERR_NULL_ARGUMENT = 1,     /* a required pointer is null */
    ZUZUVIZ_ERR_SIZE = 2,              /* width or height not positive */
    ZUZUVIZ_ERR_STRIDE = 3,            /* a row's bytes do not fit in the stride */
    ZUZUVIZ_ERR_LAYOUT = 4,            /* not one of zuzuviz_layout */
    ZUZUVIZ_ERR_ALIGNMENT = 5,         /* 16-bit samples or stride not 2-byte aligned */
    ZUZUVIZ_ERR_TOO_LARGE = 6,         /* the picture's extent does not fit in memory addresses */
    ZUZUVIZ_ERR_MODE = 7,              /* not one of zuzuviz_mode */
    ZUZUVIZ_ERR_CLIP = 8,              /* a clip outside 0..50 or not a multiple of 0.001 */
    ZUZUVIZ_ERR_OUTPUT_LEVELS = 9,     /* output levels outside 0..255 */
    ZUZUVIZ_ERR_GAMMA = 10,            /* gamma neither 0 (unset) nor within 0.01..100 */
    ZUZUVIZ_ERR_MIDTONE = 11,          /* a midtone or target percentage outside 0..100 */
    ZUZUVIZ_ERR_SHAPE_CONFLICT = 12,   /* gamma and a midtone other than 50 both set */
    ZUZUVIZ_ERR_STRENGTH = 13,         /* strength outside 0..100 */
    ZUZUVIZ_ERR_REGION = 14,           /* the region is empty or leaves the picture */
    ZUZUVIZ_ERR_MASK = 15,             /* the mask stride is shorter than the picture's width */
    ZUZUVIZ_ERR_THREADS = 16,          /* threads negative or above ZUZUVIZ_MAX_THREADS */
    ZUZUVIZ_ERR_LEVELS = 17,           /* explicit levels out of order or range; statistics level outside 1..20 */
    ZUZUVIZ_ERR_CHANNEL = 18,          /* a channel index outside 0..3 */
    ZUZUVIZ_ERR_DEPTH_MISMATCH = 19,   /* 8-bit curves or histogram with 16-bit samples, or back */
    ZUZUVIZ_ERR_BITS = 20,             /* bits neither 8 nor 16 */
    ZUZUVIZ_ERR_HISTOGRAM = 21,        /* histogram arrays of different totals, or the wrong length */
    ZUZUVIZ_ERR_BUFFER_TOO_SMALL = 22, /* the buffer given cannot hold the answer; see the length */
    ZUZUVIZ_ERR_FORMAT = 23,           /* unknown curve file format, or one that cannot hold these curves */
    ZUZUVIZ_ERR_IO = 24,               /* a curve file could not be opened, read or written */
    ZUZUVIZ_ERR_CURVE_FILE = 25,       /* a damaged curve file; zuzuviz_file_error says where */
    ZUZUVIZ_ERR_OUT_OF_MEMORY = 26,
    ZUZUVIZ_ERR_INTERNAL = 27,           /* a failure the library did not foresee (a bug) */
    ZUZUVIZ_ERR_NOTHING_TO_STRETCH = 28, /* every pixel counted has one value (or none counts) */
    ZUZUVIZ_ERR_WHITE_BALANCE = 29,      /* not one of zuzuviz_white_balance */
    ZUZUVIZ_ERR_EQUALIZE = 30,           /* tiles outside 1..64 or a clip limit outside 0..1000 */
    ZUZUVIZ_ERR_OPTIONS_SIZE = 31,       /* struct_size unset or out of range, or it covers options this
                                            library does not know and one of them is set */
    ZUZUVIZ_STATUS_MAX_ENUM = 0x7FFFFFFF
} zuzuviz_status;

/* The library's version as ZUZUVIZ_VERSION counts it (MAJOR x 10000 +
 * MINOR x 100 + PATCH): that of the library loaded, which may be newer than
 * the header a program was built with. */
ZUZUVIZ_TOOLBOX_API int zuzuviz_version(void);

/* A constant English sentence for every status; never null. */
ZUZUVIZ_TOOLBOX_API const char* zuzuviz_status_text(zuzuviz_status status);

/* A picture in the caller's memory.  Row y starts at pixels + y x stride
 * bytes; the stride may be negative (bottom-up storage, pixels then pointing
 * at the top row) and must hold width pixels. */
typedef struct {
    void* pixels;
    int32_t width, height;
    ptrdiff_t stride;
    zuzuviz_layout layout;
} zuzuviz_image;

/* A rectangle in picture coordinates, top row 0. */
typedef struct {
    int32_t x, y, width, height;
} zuzuviz_rect;

#define ZUZUVIZ_MAX_THREADS 256
/* The largest struct_size the library reads: a bound on what a damaged or
 * unset struct_size can make it touch. */
#define ZUZUVIZ_OPTIONS_MAX_SIZE 4096

/* Automatic white balance: a cast estimated on the pixels that matter
 * (neither clipped nor near black) and removed with one gain per channel
 * before the points are searched.  The gains are folded into the curves
 * (a sample v of channel c is looked up at gain_c x v), the largest gain
 * is 1, so no sample is pushed past the top, and no gain is below 0.6.
 *   GREY_WORLD   the three channels' means made equal;
 *   WHITE_PATCH  the mean of the brightest 2 % of those pixels made neutral;
 *   AUTO         in linear light, on the colours as the combined stretch
 *                of the picture as it is leaves them (so that a faded
 *                picture is judged by what it will look like): grey world
 *                on the pixels near neutral once balanced (each weighted
 *                by how near, refined five times; from the brightest
 *                pixels' cast where no cast leaves nothing near neutral),
 *                averaged with white patch, and applied in proportion to
 *                how much of the picture it leaves near neutral (none under
 *                5 %, all from 30 %) and to how plausible a cast it is
 *                (a shift of red against blue by up to about 2 in full,
 *                none from about 3: beyond, the colour is more likely the
 *                scene's own); leaves a neutral picture neutral. */
typedef enum {
    ZUZUVIZ_WHITE_BALANCE_NONE = 0,
    ZUZUVIZ_WHITE_BALANCE_GREY_WORLD = 1,
    ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH = 2,
    ZUZUVIZ_WHITE_BALANCE_AUTO = 3,
    ZUZUVIZ_WHITE_BALANCE_MAX_ENUM = 0x7FFFFFFF
} zuzuviz_white_balance;

/* Every value in the order it is applied.  Levels (output levels, explicit
 * levels) are on a 0..255 scale at every depth: at 16 bits a level v
 * stands for v x 257.
 *
 * The curve of a channel is built as:
 *   0. with white balance, the channel's gain (see zuzuviz_white_balance);
 *   1. its shape between the black and white points: with gamma 0 (unset)
 *      and auto_gamma 0 the exports' two-ramp curve, 0 at and below the
 *      black point, the middle value at `midtone` per cent of the way, the
 *      top value at and above the white point; with gamma > 0 a power curve
 *      top x ((v - black) / (white - black)) ^ (1 / gamma); with
 *      auto_gamma the same power curve with a gamma found on the
 *      stretched samples (all three channels counted): where the
 *      highlights are whole, the one nearest (least squares) to the
 *      stretch done as a change of exposure, on linear light (a dark
 *      picture brought up keeps its shadows as a longer exposure would);
 *      where 6 % or more of the samples sit on the white point (clipped
 *      highlights: too much light), the one, at most 1, that brings their
 *      mean lightness, each sample taken as grey, to L* 50; between 2 and
 *      6 % the two blended; kept within 0.5..1.25;
 *   2. output levels: the shape's 0..top mapped linearly onto
 *      output_black..output_white (output_black may exceed output_white,
 *      which inverts);
 *   3. strength: the curve blended toward identity,
 *      v + (curve - v) x strength / 100;
 * each step rounded half up to a sample.  Defaults change nothing in their
 * step, so the defaults give the exports' curves bit for bit.
 *
 * The options can grow: fields are only ever added at the end, each one off
 * (as before it existed) at 0, and struct_size says how many bytes the
 * caller's copy holds.  Start from zuzuviz_default_options(), which sets it,
 * and a program built against an older header keeps working with a newer
 * library (the fields it does not know keep their defaults), and one built
 * against a newer header with an older library as long as the fields that
 * library does not know are 0 (else ZUZUVIZ_ERR_OPTIONS_SIZE). */
typedef struct {
    uint32_t struct_size; /* sizeof(zuzuviz_options) as the caller was built */
    zuzuviz_mode mode;
    double clip_black, clip_white;     /* per cent of the pixels counted, 0..50 in steps of 0.001 */
    double output_black, output_white; /* 0..255; defaults 0 and 255 */
    double gamma;                      /* 0: two-ramp shape; else 0.01..100, 1 a straight line */
    double midtone;                    /* 0..100, where the two-ramp shape meets its middle value; default 50 */
    double strength;                   /* 0..100 per cent; default 100 */
    /* Counting only: the curves rewrite the whole picture. */
    zuzuviz_rect region;   /* all zero: the whole picture */
    const uint8_t* mask;   /* null, or one byte a pixel: only non-zero pixels count */
    ptrdiff_t mask_stride; /* bytes from one mask row to the next; 0: the width */
    int count_transparent; /* 0: pixels of alpha 0 are not counted (alpha layouts) */
    int threads;           /* at most: 0 every core, else 1..ZUZUVIZ_MAX_THREADS; fewer on small pictures */
    /* Automatic corrections beyond the exports', each off by default. */
    int detect_borders; /* 1: uniform frame bars at the edges of the counting area are not
                           counted (zuzuviz_find_borders says which) */
    zuzuviz_white_balance white_balance;
    int auto_gamma;   /* 1: the power curve of step 1 with a gamma found on the picture;
                       gamma must be 0 and midtone 50 */
    int32_t reserved; /* 0: the next option's place, so that no field ends in padding */
} zuzuviz_options;

/* Fills the `struct_size` bytes at `options` with the defaults (0 past the
 * fields the library knows) and sets struct_size; zuzuviz_default_options()
 * calls it with the size the caller was built with. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_init_options(zuzuviz_options* options, size_t struct_size);
/* Combined, 0.5 % / 0.5 %, identity elsewhere, 1 thread, no automatic
 * correction. */
static ZUZUVIZ_TOOLBOX_INLINE zuzuviz_options zuzuviz_default_options(void) {
    zuzuviz_options options;
    zuzuviz_init_options(&options, sizeof options);
    return options;
}
/* The per-channel mode's own default clip at each end: at 0.5 % the
 * channels' own points cut into their colours and casts stay. */
#define ZUZUVIZ_PER_CHANNEL_CLIP 0.1
/* The defaults with `mode` and that mode's own default clip: 0.5 % for
 * combined and luminance, ZUZUVIZ_PER_CHANNEL_CLIP per channel. */
static ZUZUVIZ_TOOLBOX_INLINE zuzuviz_options zuzuviz_mode_default_options(zuzuviz_mode mode) {
    zuzuviz_options options = zuzuviz_default_options();
    options.mode = mode;
    if (mode == ZUZUVIZ_PER_CHANNEL) options.clip_black = options.clip_white = ZUZUVIZ_PER_CHANNEL_CLIP;
    return options;
}
/* Checks every field; ZUZUVIZ_OK when `options` would be accepted. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_check_options(const zuzuviz_options* options);
/* Checks a picture's fields (and nothing of its memory beyond them). */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_check_image(const zuzuviz_image* image);
/* 8 or 16 for a known layout, 0 otherwise. */
ZUZUVIZ_TOOLBOX_API int zuzuviz_layout_bits(zuzuviz_layout layout);

/* ---- frames -------------------------------------------------------------
 * A frame bar is a band of rows at the top or bottom, or of columns at the
 * left or right, of the counting area (the options' region, or the whole
 * picture) whose samples all lie within 3 levels (3 x 257 at 16 bits) of
 * one colour, black, white or any other, and which ends in a step: within
 * 8 lines past the band, a line where at least an eighth of the pixels
 * differ from that colour by more than 12 levels and which is not itself
 * of one colour (within 6 levels).  So a smooth sky or a gradient is never
 * taken for a frame; the lines before the step (JPEG ringing at the edge
 * of a bar) belong to the bar.  Rows are found first, then columns within
 * the rows left; bars that would leave less than a tenth of the area (or
 * fewer than 8 lines) are not taken.  Alpha plays no part. */
typedef struct {
    int32_t top, bottom, left, right; /* rows or columns of each bar; 0: none */
    /* Each bar's colour, red, green, blue as samples of the picture's depth,
     * in the order top, bottom, left, right; 0 where there is no bar. */
    uint16_t colour[4][3];
} zuzuviz_borders;

/* The frame bars of the picture's counting area under `options` (may be
 * null: the whole picture); detect_borders need not be set. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_find_borders(const zuzuviz_image* image, const zuzuviz_options* options,
                                                        zuzuviz_borders* borders);

/* ---- histograms ---------------------------------------------------------
 * 256 (8-bit) or 65,536 (16-bit) counters for each of red, green and blue,
 * and the number of pixels counted.  A grey pixel counts in all three. */
typedef struct zuzuviz_histogram zuzuviz_histogram;

/* An empty histogram of `bits` 8 or 16; null with a status on failure. */
ZUZUVIZ_TOOLBOX_API zuzuviz_histogram* zuzuviz_histogram_new(int bits, zuzuviz_status* status);
ZUZUVIZ_TOOLBOX_API void zuzuviz_histogram_free(zuzuviz_histogram* histogram);
/* Adds the pixels of `image` that the options' region, mask and alpha rule
 * let count, on options->threads threads (options may be null: defaults).
 * The result does not depend on the number of threads. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_histogram_count(zuzuviz_histogram* histogram, const zuzuviz_image* image,
                                                           const zuzuviz_options* options);
/* Adds `other` (of the same depth) into `histogram`. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_histogram_add(zuzuviz_histogram* histogram, const zuzuviz_histogram* other);
/* A histogram from three arrays of 256 or 65,536 counters (length
 * `levels`), whose sums must agree: that sum is the pixel count. */
ZUZUVIZ_TOOLBOX_API zuzuviz_histogram* zuzuviz_histogram_from_counts(const uint64_t* red, const uint64_t* green,
                                                                     const uint64_t* blue, size_t levels,
                                                                     zuzuviz_status* status);
ZUZUVIZ_TOOLBOX_API int zuzuviz_histogram_bits(const zuzuviz_histogram* histogram);
/* 256 or 65,536; 0 for null. */
ZUZUVIZ_TOOLBOX_API size_t zuzuviz_histogram_levels(const zuzuviz_histogram* histogram);
ZUZUVIZ_TOOLBOX_API uint64_t zuzuviz_histogram_pixels(const zuzuviz_histogram* histogram);
/* The counters of channel 0 red, 1 green, 2 blue, or 3 the three summed;
 * `levels` entries, owned by the histogram, valid until it changes. */
ZUZUVIZ_TOOLBOX_API const uint64_t* zuzuviz_histogram_counts(const zuzuviz_histogram* histogram, int channel);
/* An 8-bit histogram of a 16-bit one, each level folded to level >> 8 as
 * the statistics fold it, with the colours white balance counted; of an
 * 8-bit one, a copy.  Null with a status on failure. */
ZUZUVIZ_TOOLBOX_API zuzuviz_histogram* zuzuviz_histogram_fold(const zuzuviz_histogram* histogram,
                                                              zuzuviz_status* status);
/* The share (0..1) of the samples counted in channel 0..2 (or 3, the three
 * together) that hold exactly `level`, at the histogram's depth. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_histogram_share(const zuzuviz_histogram* histogram, int channel,
                                                           int32_t level, double* share);

/* ---- curves -------------------------------------------------------------
 * One table per channel (256 entries at 8 bits, 65,536 at 16), the black
 * and white points they were built from, and the options that made them. */
typedef struct zuzuviz_curves zuzuviz_curves;

/* Counts the picture and builds its curves (zuzuviz_histogram_count, then
 * zuzuviz_curves_from_histogram).  Null with a status on failure. */
ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_analyse(const zuzuviz_image* image, const zuzuviz_options* options,
                                                    zuzuviz_status* status);
/* Rewrites the red, green and blue samples of the whole picture through
 * the curves, on `threads` threads (0 every core).  The curves' depth must
 * be the picture's. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_apply(zuzuviz_image* image, const zuzuviz_curves* curves, int threads);
/* zuzuviz_analyse, then zuzuviz_apply with options->threads.  The picture
 * is unchanged on any failure. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_enhance(zuzuviz_image* image, const zuzuviz_options* options);
ZUZUVIZ_TOOLBOX_API void zuzuviz_curves_free(zuzuviz_curves* curves);

/* The curves the options give on a histogram: points found with the clip
 * counts (pixels x thousandths / 100000, truncated; a clip of exactly a
 * level's, level x 0.1 %, uses the exports' arithmetic instead), then the
 * curve steps above.  A channel without range (black point not below the
 * white point) gets the identity curve; when no channel the mode stretches
 * has two values, or nothing was counted, the answer is
 * ZUZUVIZ_ERR_NOTHING_TO_STRETCH (as the exports answer ZR_CurveFailed).
 * White balance uses the colours counted with it (zuzuviz_histogram_count
 * with white_balance set); a histogram counted without it, or made from
 * arrays, gives grey world on its channel means. */
ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_curves_from_histogram(const zuzuviz_histogram* histogram,
                                                                  const zuzuviz_options* options,
                                                                  zuzuviz_status* status);

/* Explicit levels for one channel, on the 0..255 scale. */
typedef struct {
    double input_black, input_white;   /* 0 <= input_black < input_white <= 255 */
    double gamma;                      /* 0.01..100; 1 straight */
    double output_black, output_white; /* 0..255 */
} zuzuviz_levels;

/* Curves of `bits` from explicit levels for red, green and blue:
 * top x clamp((v - input_black) / (input_white - input_black)) ^ (1 / gamma),
 * then output levels, rounded half up once. */
ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_levels_curves(int bits, const zuzuviz_levels levels[3],
                                                          zuzuviz_status* status);
/* The curves followed by one more levels step on all three channels, a
 * master curve over the channels' own (as an editor's "All" levels over its
 * per-channel ones): each table entry passed through the master's table of
 * the same depth.  The copy keeps the origin, points and options, and
 * carries the master, which the JSON form keeps.  Luminance curves, which
 * are no per-channel lookup, give ZUZUVIZ_ERR_MODE. */
ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_curves_with_master(const zuzuviz_curves* curves,
                                                               const zuzuviz_levels* master, zuzuviz_status* status);
/* 1 and the master levels in `master` (may be null) when the curves carry
 * one; 0 otherwise. */
ZUZUVIZ_TOOLBOX_API int zuzuviz_curves_master(const zuzuviz_curves* curves, zuzuviz_levels* master);
/* The curves ZRAdjustMidtonesForDIB builds: black point 0, white point the
 * top, each channel's two-ramp curve meeting its middle value at the given
 * percentage (0..100) of the range. */
ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_midtone_curves(int bits, const uint8_t percentages[3],
                                                           zuzuviz_status* status);
/* One smooth curve for the whole picture, the same for red, green and
 * blue: the power curve top x (v / top) ^ (1 / gamma) whose gamma takes
 * the median of the three channels counted together to `target` per cent
 * of the range, kept within 0.67..1.5, and eased toward 1 for a low-key
 * picture (most pixels dark on purpose: night, space, a dark room), told
 * by a median far below the level that holds the brightest 0.5 %: the
 * full gamma where the median is 45 % of that level or more, none at 20 %
 * or less, a smooth step between (in the exponent).  Refused with ZUZUVIZ_ERR_NOTHING_TO_STRETCH when nothing was
 * counted. */
ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_auto_midtone_curves(const zuzuviz_histogram* histogram, double target,
                                                                zuzuviz_status* status);

ZUZUVIZ_TOOLBOX_API int zuzuviz_curves_bits(const zuzuviz_curves* curves);
/* 256 or 65,536; 0 for null. */
ZUZUVIZ_TOOLBOX_API size_t zuzuviz_curves_levels(const zuzuviz_curves* curves);
ZUZUVIZ_TOOLBOX_API zuzuviz_mode zuzuviz_curves_mode(const zuzuviz_curves* curves);
/* The black and white points of channel 0 red, 1 green, 2 blue, or 3 the
 * combined points (luminance mode, and combined mode, whose three channels
 * share them).  Curves loaded from a .cube file carry points read off the
 * tables: the last input at the curve's first value, the first input at its
 * last value. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_points(const zuzuviz_curves* curves, int channel, int32_t* black,
                                                         int32_t* white);
/* Channel 0..2's table, or in luminance mode 3 the combined curve; null for
 * the other depth or a channel out of range.  Owned by the curves. */
ZUZUVIZ_TOOLBOX_API const uint8_t* zuzuviz_curves_table8(const zuzuviz_curves* curves, int channel);
ZUZUVIZ_TOOLBOX_API const uint16_t* zuzuviz_curves_table16(const zuzuviz_curves* curves, int channel);
/* The same tables as values at either depth, their number in *length:
 * 8-bit tables widened, and the luminance tables, which have 65,536 entries
 * at 8 bits too and so no byte form.  Null (and a length of 0) for a table
 * the curves do not have.  Owned by the curves. */
ZUZUVIZ_TOOLBOX_API const uint16_t* zuzuviz_curves_values(const zuzuviz_curves* curves, int channel, size_t* length);
/* The options the curves were made with (mask and region cleared), into
 * the options->struct_size bytes the caller set (zuzuviz_default_options
 * sets it). */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_options(const zuzuviz_curves* curves, zuzuviz_options* options);
/* The pixels counted for them; 0 for curves not made from a histogram. */
ZUZUVIZ_TOOLBOX_API uint64_t zuzuviz_curves_pixels(const zuzuviz_curves* curves);
/* 1 when every sample would keep its value. */
ZUZUVIZ_TOOLBOX_API int zuzuviz_curves_is_identity(const zuzuviz_curves* curves);
/* The share (0..1) of the samples counted in channel 0..2 (or 3, the three
 * together) that sit exactly on the black point, and on the white point:
 * a large share (a frame, a clipped area) means the point sits on a spike.
 * 0 for curves not made from a histogram. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_point_shares(const zuzuviz_curves* curves, int channel,
                                                               double* black_share, double* white_share);
/* The gains white balance chose (red, green, blue); 1, 1, 1 without it. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_gains(const zuzuviz_curves* curves, double gains[3]);

/* ---- curve files --------------------------------------------------------
 * JSON (points, tables, options) and 1D .cube LUTs of 256 or 65,536 rows,
 * as editors and video filters read them.  Luminance curves are not a
 * per-channel lookup and save as JSON only, with their 65,536-entry tables
 * at both depths. */
typedef enum {
    ZUZUVIZ_FORMAT_AUTO = 0, /* by the file name's ending (.json, .cube); on reading, by content */
    ZUZUVIZ_FORMAT_JSON = 1,
    ZUZUVIZ_FORMAT_CUBE = 2,
    ZUZUVIZ_FORMAT_MAX_ENUM = 0x7FFFFFFF
} zuzuviz_curve_format;

/* Where a curve file went wrong: line (1-based; 0 when the file could not
 * be read at all) and what was wrong. */
typedef struct {
    int32_t line;
    char message[256];
} zuzuviz_file_error;

/* The file's text in `buffer` (not terminated); `*length` is set to the
 * length needed in every case, so a call with a null buffer and capacity 0
 * asks for it. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_write(const zuzuviz_curves* curves, zuzuviz_curve_format format,
                                                        char* buffer, size_t capacity, size_t* length);
/* Writes the file whole or not at all (a temporary beside it, renamed). */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_curves_save(const zuzuviz_curves* curves, const char* path,
                                                       zuzuviz_curve_format format);
/* Curves from a file's text; `error` (may be null) says what and where. */
ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_curves_read(const char* text, size_t length, zuzuviz_curve_format format,
                                                        zuzuviz_file_error* error, zuzuviz_status* status);
ZUZUVIZ_TOOLBOX_API zuzuviz_curves* zuzuviz_curves_load(const char* path, zuzuviz_curve_format format,
                                                        zuzuviz_file_error* error, zuzuviz_status* status);

/* ---- statistics ---------------------------------------------------------
 * The figures of the tool's `stats`, for red, green, blue and the three
 * combined ([3]), with the exports' searches and rules.  At 16 bits they are
 * taken on the histogram folded to 256 levels (level >> 8). */
typedef struct {
    uint64_t pixels;
    int32_t level;       /* the level the points were searched at */
    uint64_t clip_count; /* pixels clipped at each end at that level */
    int32_t black_point[4], white_point[4];
    int32_t lower_quintile[4], upper_quintile[4];
    int32_t midpoint[4];         /* mean of the two quintiles, as the exports' midpoints */
    int32_t populated_levels[4]; /* levels holding more than pixels / 2550 */
    int low_contrast;
} zuzuviz_tone_stats;

/* The figures at a level 1..20 (ZUZUVIZ_ERR_LEVELS otherwise). */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_histogram_stats(const zuzuviz_histogram* histogram, int level,
                                                           zuzuviz_tone_stats* stats);

/* ---- adaptive equalisation ---------------------------------------------
 * Contrast-limited adaptive histogram equalisation of the picture's
 * lightness (CIE L*, from the samples taken as sRGB), with the colours
 * kept: each pixel's linear red, green and blue are scaled by the ratio of
 * its new luminance to its old, and a channel that would pass the top is
 * kept at it by mixing in white of the same luminance, so hue stays.
 *
 * The picture is cut into tiles_x x tiles_y tiles (at most its width and
 * height; an uneven edge is filled by reflection for counting).  Each
 * tile's lightness is counted on 256 bins; no bin keeps more than
 * max(1, clip_limit x the tile's pixels / 256), truncated (clip_limit 0: no
 * limit), the excess spread evenly over all bins, the remainder one count
 * a bin at even steps, as OpenCV does; the tile's curve is the running sum
 * scaled to the top bin.  16-bit pictures are counted on 4,096 bins; each
 * run of 16 of them is held to that limit together (scaled down alike) and
 * the excess spread evenly.  A pixel's new lightness is the bilinear blend of the
 * curves of the four tiles whose centres surround it.  Alpha is kept.
 * Runs on `threads` threads (0 every core); the result does not depend on
 * their number. */
ZUZUVIZ_TOOLBOX_API zuzuviz_status zuzuviz_equalize(zuzuviz_image* image, int32_t tiles_x, int32_t tiles_y,
                                                    double clip_limit, int threads);

#ifdef __cplusplus
}
#endif

#endif
