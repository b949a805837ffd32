#include "cli/options/batch_options.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <string>
#include <thread>

namespace zuzuviz::cli {
namespace {

unsigned DefaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

void AddJobs(CLI::App* command, unsigned& jobs) {
    jobs = DefaultJobs();
    command->add_option("-j,--jobs", jobs, "files processed at once, 1 to 1024")
        ->type_name("N")
        ->check(CLI::Range(1u, 1024u))
        ->default_str("the number of cores");
}

void AddDamageAndSizeOptions(CLI::App* command, codecs::DecodeOptions& decode) {
    command->add_flag("--accept-damaged", decode.acceptDamaged,
                      "decode what a damaged file (a JPEG the decoder warns about, a PNG with a "
                      "checksum or stream error or an invalid ancillary chunk, a BMP that ends "
                      "before its pixels, whose run-length data passes a row or the picture or "
                      "whose header says planes other than 1, a WebP whose RIFF container is "
                      "inconsistent, a TIFF, GIF, HEIF or JPEG XL its library warns about) still "
                      "holds instead of refusing it, with a warning line for each such file that "
                      "names what was dropped: JPEG "
                      "blocks the data never reached come out grey, missing PNG and BMP rows "
                      "black (colour 0 of a BMP's table).  Pixels that an RLE BMP skips on "
                      "purpose are no damage: they come out transparent, or in colour 0 of the "
                      "table where the output has no alpha");
    command->add_flag("--keep-orientation", decode.keepOrientation,
                      "leave the pixels and the EXIF orientation as stored (without it pictures "
                      "are turned upright on reading and written with orientation 1)");
    command
        ->add_option("--max-pixels", decode.pixelLimit,
                     "refuse pictures that declare more than N pixels, before reading them; at "
                     "the default a file must also hold data for what it declares (16 MB of "
                     "samples free, then 16 KB of samples a byte of the file), and any higher "
                     "limit lifts that rule")
        ->type_name("N")
        ->check(CLI::PositiveNumber)
        ->default_str(std::to_string(codecs::kDefaultPixelLimit) +
                      " = 2^29, enough for a 16-bit A3 scan at 1200 dpi or a 65535 x 8192 panorama");
}

void AddDecodeOptions(CLI::App* command, codecs::DecodeOptions& decode) {
    command->add_flag("--reduce-16-bit", decode.reduceSixteenBit,
                      "reduce 16-bit pictures to 8 bits on reading, rounding each sample to the "
                      "nearest 8-bit value (without it they stay at 16 bits where the output "
                      "format allows)");
    AddDamageAndSizeOptions(command, decode);
    command
        ->add_option("--page", decode.page,
                     "read this page of multi-page TIFF files, frame of animated GIF and JPEG XL files "
                     "(composed as a viewer shows it), or image of a HEIC or AVIF collection, counting "
                     "from 1 (without it the first page, frame or primary image is read, with a note "
                     "when there are more)")
        ->check(CLI::Validator(CLI::PositiveNumber).description(""))
        ->type_name("N");
    command
        ->add_option_function<std::string>(
            "--raw-gamma",
            [&decode](std::string name) {
                // The check has let through only the names, in any case.
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                decode.rawGamma = name == "linear" ? codecs::RawGamma::Linear : codecs::RawGamma::Srgb;
            },
            "tone curve of camera raw files: srgb (the sRGB curve, brightened as LibRaw does) or linear "
            "(linear light, not brightened)")
        ->check(CLI::IsMember({"srgb", "linear"}, CLI::ignore_case).description(""))
        ->type_name("srgb|linear")
        ->default_str("srgb");
}

}  // namespace

void AddBatchOptions(CLI::App* command, unsigned& jobs, codecs::DecodeOptions& decode) {
    AddJobs(command, jobs);
    AddDecodeOptions(command, decode);
}

}  // namespace zuzuviz::cli
