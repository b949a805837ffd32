#include "cli/options/file_options.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <map>

#include "cli/options/batch_options.h"

namespace zuzuviz::cli {
namespace {

// The settings of the TIFF and WebP encoders.
void AddTiffWebpOptions(CLI::App* command, files::EncoderSettings& encoder) {
    static const std::map<std::string, codecs::TiffCompression> kCompressions = {
        {"none", codecs::TiffCompression::None},
        {"lzw", codecs::TiffCompression::Lzw},
        {"deflate", codecs::TiffCompression::Deflate},
        {"packbits", codecs::TiffCompression::PackBits}};
    command
        ->add_option_function<std::string>(
            "--compression",
            [&encoder](std::string name) {
                // The check has let through only the names, in any case.
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                encoder.tiffCompression = kCompressions.find(name)->second;
            },
            "TIFF output compression (default: the input TIFF's, else deflate)")
        ->check(CLI::IsMember({"none", "lzw", "deflate", "packbits"}, CLI::ignore_case).description(""))
        ->type_name("none|lzw|deflate|packbits");
    command->add_flag("--lossless", encoder.lossless,
                      "write WebP, HEIC, AVIF and JPEG XL outputs losslessly (without it a lossless WebP "
                      "or JPEG XL input stays lossless unless --quality is given, and everything else is "
                      "written lossy)");
    command
        ->add_option("--heif-bit-depth", encoder.heifBitDepth,
                     "bits a sample of HEIC (8 or 10) and AVIF (8 or 12) outputs")
        ->check(CLI::IsMember({8u, 10u, 12u}).description(""))
        ->type_name("8|10|12")
        ->default_str("10 for HEIC and 12 for AVIF from 16-bit pictures, else 8");
}

}  // namespace

void AddInputs(CLI::App* command, std::vector<std::string>& inputs) {
    command
        ->add_option("inputs", inputs,
                     "BMP, PNG, JPEG, TIFF, WebP, GIF, HEIC, AVIF, JPEG XL or camera raw files (DNG, CR2, CR3, "
                     "NEF, ARW, ORF, RW2, RAF and the others LibRaw knows; raw files are read only, at 16 bits)")
        ->required()
        ->type_name("FILE");
}

void AddFileOptions(CLI::App* command, FileSettings& settings) {
    AddInputs(command, settings.inputs);
    command
        ->add_option("-o,--output", settings.output,
                     "output file; its extension (.bmp, .png, .jpg, .tif, .webp, .gif, .heic, .avif, .jxl) "
                     "chooses the format (camera raw is not written)")
        ->type_name("FILE");
    command
        ->add_option("--out-dir", settings.outDir,
                     "write each output under its input's name into DIR (made if missing)")
        ->type_name("DIR");
    command
        ->add_option("--format", settings.format,
                     "with --out-dir: write FORMAT (bmp, png, jpg, tif, webp, gif, heic, avif or jxl) "
                     "instead of each input's own (raw inputs need one: tif or png keeps their 16 bits)")
        ->type_name("FORMAT")
        ->check(
            CLI::IsMember({"bmp", "png", "jpg", "jpeg", "tif", "tiff", "webp", "gif", "heic", "heif", "avif", "jxl"}));
    command->add_flag("--in-place", settings.inPlace,
                      "replace each input by its output, atomically; an input that is a symbolic link "
                      "stays a link, to the file it led to, now replaced");
    command->add_flag("-f,--force", settings.force,
                      "replace outputs that exist already; an output that is a symbolic link is "
                      "replaced by a new file (with the mode new files get), never written through");
    command
        ->add_option("--quality", settings.encoder.jpegQuality,
                     "quality of JPEG and lossy WebP, HEIC, AVIF and JPEG XL outputs, 1 to 100")
        ->type_name("N")
        ->check(CLI::Range(1, 100))
        ->default_str("90");
    AddTiffWebpOptions(command, settings.encoder);
    AddBatchOptions(command, settings.jobs, settings.decode);
}

}  // namespace zuzuviz::cli
