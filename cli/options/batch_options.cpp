#include "cli/decode_options.h"

#include <CLI/CLI.hpp>

#include <string>

namespace zuzuviz::cli {

void AddDamageAndSizeOptions(CLI::App* command, codecs::DecodeOptions& decode) {
    command->add_flag("--accept-damaged", decode.acceptDamaged,
                      "decode what a damaged file (a JPEG the decoder warns about, a PNG with a "
                      "checksum or stream error, a BMP that ends before its pixels) still holds "
                      "instead of refusing it, with a warning line for each such file: JPEG "
                      "blocks the data never reached come out grey, missing PNG and BMP rows "
                      "black (colour 0 of a BMP's table).  Pixels that an RLE BMP skips on "
                      "purpose are no damage: they come out transparent, or in colour 0 of the "
                      "table where the output has no alpha");
    command->add_flag("--keep-orientation", decode.keepOrientation,
                      "leave the pixels and the EXIF orientation as stored (without it pictures "
                      "are turned upright on reading and written with orientation 1)");
    command
        ->add_option("--max-pixels", decode.pixelLimit,
                     "refuse pictures that declare more than N pixels, before reading them")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->default_str(std::to_string(codecs::kDefaultPixelLimit) +
                      " = 2^29, enough for a 16-bit A3 scan at 1200 dpi or a 65535 x 8192 panorama");
}

}  // namespace zuzuviz::cli
