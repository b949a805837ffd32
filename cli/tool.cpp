#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <functional>
#include <map>
#include <ostream>
#include <thread>

#include "cli/arguments.h"
#include "cli/decode_options.h"
#include "cli/exit_status.h"
#include "cli/file_commands.h"
#include "cli/help_format.h"
#include "cli/levels_server.h"
#include "cli/report_command.h"
#include "cli/tone_commands.h"
#include "files/messages.h"

namespace zuzuviz::cli {
namespace {

unsigned DefaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

template <typename Parse>
CLI::Validator FormValidator(Parse parse, const std::string& form) {
    return CLI::Validator(
        [parse, form](std::string& text) {
            return parse(text) ? std::string() : "expected " + form + ", got '" + text + "'";
        },
        form);
}

codecs::Rgb8 ToRgb8(COLORREF colour) { return codecs::Rgb8{GetRValue(colour), GetGValue(colour), GetBValue(colour)}; }

std::string Footer(const std::string& examples) { return "Examples:\n" + examples + "\n\n" + kExitStatusHelp; }

void AddInputs(CLI::App* command, std::vector<std::string>& inputs) {
    command->add_option("inputs", inputs, "BMP, PNG, JPEG, TIFF or WebP files (PNG and TIFF at 8 or 16 bits)")
        ->required()
        ->type_name("FILE");
}

void AddDecodeOptions(CLI::App* command, codecs::DecodeOptions& decode) {
    command->add_flag("--reduce-16-bit", decode.reduceSixteenBit,
                      "reduce 16-bit pictures to 8 bits on reading, rounding each sample to the "
                      "nearest 8-bit value (without it they stay at 16 bits where the output "
                      "format allows)");
    AddDamageAndSizeOptions(command, decode);
    command
        ->add_option("--page", decode.page,
                     "read this page of multi-page TIFF files, counting from 1 (without it the first "
                     "page is read, with a note when there are more)")
        ->check(CLI::Validator(CLI::PositiveNumber).description(""))
        ->type_name("N");
}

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
    command->add_flag("--lossless", encoder.webpLossless,
                      "write WebP outputs losslessly (without it a lossless WebP input stays lossless "
                      "unless --quality is given, and everything else is written lossy)");
}

void AddJobs(CLI::App* command, unsigned& jobs) {
    command->add_option("-j,--jobs", jobs, "files processed at once, 1 to 1024")
        ->type_name("N")
        ->check(CLI::Range(1u, 1024u))
        ->default_str("the number of cores");
}

// The options every command that writes pictures shares.
void AddFileOptions(CLI::App* command, FileSettings& settings) {
    AddInputs(command, settings.inputs);
    command
        ->add_option("-o,--output", settings.output,
                     "output file; its extension (.bmp, .png, .jpg, .tif, .webp) chooses the format")
        ->type_name("FILE");
    command
        ->add_option("--out-dir", settings.outDir,
                     "write each output under its input's name into DIR (made if missing)")
        ->type_name("DIR");
    command
        ->add_option("--format", settings.format,
                     "with --out-dir: write FORMAT (bmp, png, jpg, tif or webp) instead of each "
                     "input's own")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"bmp", "png", "jpg", "jpeg", "tif", "tiff", "webp"}));
    command->add_flag("--in-place", settings.inPlace, "replace each input by its output, atomically");
    command->add_flag("-f,--force", settings.force, "replace outputs that exist already");
    command->add_option("--quality", settings.encoder.jpegQuality, "JPEG and lossy WebP quality, 1 to 100")
        ->type_name("N")
        ->check(CLI::Range(1, 100))
        ->default_str("90");
    AddTiffWebpOptions(command, settings.encoder);
    AddJobs(command, settings.jobs);
    AddDecodeOptions(command, settings.decode);
}

}  // namespace

int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "zuzuviz corrects the tonal range of pictures: it stretches them between a "
        "black and a white point found on their histogram, places their midtones, "
        "and turns, mirrors, inverts, resamples and frames them, at 8 or 16 bits.",
        "zuzuviz"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "zuzuviz " ZUZUVIZ_VERSION);
    app.footer(
        Footer("  zuzuviz demo\n"
               "  zuzuviz enhance scan.png -o scan-enhanced.png\n"
               "  zuzuviz stats scan.png\n"
               "Run 'zuzuviz COMMAND --help' for a command's options."));
    std::function<int()> run;

    // enhance
    FileSettings enhanceFiles;
    EnhanceSettings enhance;
    EnhanceArguments enhanceArguments;
    CLI::App* enhanceCommand =
        app.add_subcommand("enhance", "stretch between the black and white points of the histogram");
    AddPointOptions(enhanceCommand, enhance, enhanceArguments.tone);
    AddShapeOptions(enhanceCommand, enhance, enhanceArguments.tone);
    AddCountingOptions(enhanceCommand, enhance, enhanceArguments.tone);
    CLI::Option* onlyLowContrast =
        enhanceCommand->add_flag("--only-low-contrast", enhance.onlyLowContrast,
                                 "enhance only pictures that the library's test calls low in contrast: "
                                 "in red, green or blue, fewer than 10 levels each hold more than "
                                 "1/2550 of the pixels, or the levels that cut off 0.7 % of the pixels "
                                 "at each end lie less than 10 apart; leave the others untouched. Kept "
                                 "for old scripts: it finds a washed-out photo fine and a clean "
                                 "black-and-white page low in contrast, so sort photographs with "
                                 "--only-range-below");
    CLI::Option* onlyRangeBelow =
        enhanceCommand
            ->add_option("--only-range-below", enhance.onlyRangeBelow,
                         "enhance only pictures whose black-to-white range is under N levels "
                         "(the white point minus the black point at --level, the three "
                         "channels counted together; with --per-channel the smallest of the "
                         "three channels' ranges); leave the others untouched. N from 1 to 256")
            ->type_name("N")
            ->check(CLI::Range(1, 256));
    AddCurveOptions(enhanceCommand, enhance, enhanceFiles, enhanceArguments, {onlyLowContrast, onlyRangeBelow});
    enhanceCommand
        ->add_option("--report", enhanceArguments.report,
                     "also write an HTML page of the batch: each file before and after, its "
                     "histogram, points, range and verdict, and any error")
        ->type_name("FILE.html")
        ->excludes(enhanceArguments.linkedOption);
    AddFileOptions(enhanceCommand, enhanceFiles);
    enhanceCommand->footer(
        Footer("  zuzuviz enhance photo.jpg -o photo-enhanced.jpg\n"
               "  zuzuviz enhance --level 10 --per-channel scan.png -o scan-fixed.png\n"
               "  zuzuviz enhance --clip-white 1.5 --mode luminance dull.png -o bright.png\n"
               "  zuzuviz enhance --roi 40,40,800,600 framed.bmp -o framed-fixed.bmp\n"
               "  zuzuviz enhance --linked --save-curve roll.json --out-dir fixed roll/*.png\n"
               "  zuzuviz enhance --curve roll.json --out-dir fixed more/*.png\n"
               "  zuzuviz enhance --dry-run --per-channel scans/*.png\n"
               "  zuzuviz enhance --only-range-below 200 --out-dir fixed photos/*.jpg"));
    enhanceCommand->callback([&] {
        FinishEnhance(enhanceArguments, enhanceFiles, enhance);
        run = [&] { return RunEnhanceCommand(enhanceFiles, enhance, enhanceArguments, out, err); };
    });

    // levels
    FileSettings levelsFiles;
    LevelsArguments levelsArguments;
    LevelsSettings levels;
    CLI::App* levelsCommand = app.add_subcommand(
        "levels", "map input levels LO..HI onto output levels, with a gamma between: explicit levels");
    levelsCommand
        ->add_option("--input,--input-levels", levelsArguments.input,
                     "the levels that become the output's ends: LO and below go to the "
                     "output's LO, HI and above to its HI (0..255 scale at 16 bits too)")
        ->type_name("LO,HI")
        ->check(FormValidator(ParseLevelPair, "LO,HI from 0 to 255"))
        ->capture_default_str();
    levelsCommand
        ->add_option("--gamma", levelsArguments.gamma,
                     "between the input levels, out = in ^ (1 / G): above 1 brightens the "
                     "midtones, below 1 darkens them; 0.01 to 100")
        ->type_name("G")
        ->check(CLI::Range(0.01, 100.0))
        ->capture_default_str();
    levelsCommand
        ->add_option("--output-levels", levelsArguments.output,
                     "the output's ends (LO above HI inverts; -o names the output file)")
        ->type_name("LO,HI")
        ->check(FormValidator(ParseLevelPair, "LO,HI from 0 to 255"))
        ->capture_default_str();
    levelsCommand
        ->add_option("--channel", levelsArguments.channels,
                     "the channels to change, r, g, b or several (rg, rgb...); the others "
                     "keep their values")
        ->type_name("CHANNELS")
        ->check(FormValidator(ParseChannels, "r, g, b or several of them"))
        ->capture_default_str();
    AddFileOptions(levelsCommand, levelsFiles);
    levelsCommand->footer(
        Footer("  zuzuviz levels --input 20,235 scan.png -o scan-levels.png\n"
               "  zuzuviz levels --input 0,255 --gamma 1.4 dark.jpg -o lighter.jpg\n"
               "  zuzuviz levels --channel b --input 0,230 --output-levels 10,255 a.png -o b.png\n"
               "\n"
               "Each sample v of the channels changed becomes\n"
               "  OUT_LO + (OUT_HI - OUT_LO) x clamp((v - LO) / (HI - LO), 0, 1) ^ (1 / G),\n"
               "rounded, as ImageMagick's -level LO,HI,G followed by +level OUT_LO,OUT_HI.\n"
               "LO, HI, OUT_LO and OUT_HI are on the 0..255 scale at 16 bits as well."));
    levelsCommand->callback([&] {
        levels = FinishLevels(levelsArguments);
        run = [&] {
            return RunFileCommand(levelsFiles, ContextOperation([&](codecs::Picture& p, const JobContext& c) {
                                      return ApplyLevels(p, levels, c);
                                  }),
                                  out, err);
        };
    });

    // midtones
    FileSettings midtoneFiles;
    MidtoneArguments midtones;
    CLI::App* midtonesCommand =
        app.add_subcommand("midtones", "place each channel's midtone: below 50 % brightens, above 50 % darkens");
    const char* const channelNames[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
        midtonesCommand
            ->add_option(channelNames[c], midtones.words[c],
                         std::string(channelNames[c]) + " midtone, 0 to 100 per cent (not with --auto)")
            ->type_name("PERCENT");
    }
    CLI::Option* automatic = midtonesCommand->add_flag(
        "--auto", midtones.automatic,
        "place each channel's median (the level half its pixels lie below) at --target per cent of "
        "the range instead, counted as enhance counts");
    midtonesCommand
        ->add_option("--target", midtones.settings.target, "with --auto: where the medians go, 0 to 100 per cent")
        ->type_name("P")
        ->check(CLI::Range(0.0, 100.0))
        ->needs(automatic)
        ->capture_default_str();
    AddCountingOptions(midtonesCommand, midtones.settings, midtones.counting);
    for (CLI::Option* option : AddedOptions(midtones.counting)) option->needs(automatic);
    AddFileOptions(midtonesCommand, midtoneFiles);
    midtonesCommand->get_option("inputs")->required(false);
    midtonesCommand->footer(
        Footer("  zuzuviz midtones 40 40 40 dark.png -o brighter.png   (below 50: brighter)\n"
               "  zuzuviz midtones 55 50 45 warm.jpg -o cooler.jpg     (less red, more blue)\n"
               "  zuzuviz midtones --auto --out-dir balanced scans/*.png\n"
               "\n"
               "In each channel the level at PERCENT of 0..255 (PERCENT x 255 / 100, rounded\n"
               "down) becomes 128; the levels below it spread over 0..127 and those above it\n"
               "over 128..255. So below 50 the channel grows brighter, above 50 darker."));
    midtonesCommand->callback([&] {
        FinishMidtones(midtones, midtoneFiles);
        run = [&] { return RunMidtonesCommand(midtoneFiles, midtones, out, err); };
    });

    // stats
    StatsSettings stats;
    ToneArguments statsArguments;
    stats.jobs = DefaultJobs();
    CLI::App* statsCommand = app.add_subcommand("stats", "show the tone statistics and a histogram of pictures");
    AddInputs(statsCommand, stats.inputs);
    AddPointOptions(statsCommand, stats.tone, statsArguments);
    AddShapeOptions(statsCommand, stats.tone, statsArguments);
    AddCountingOptions(statsCommand, stats.tone, statsArguments);
    statsCommand->add_flag("--json", stats.json,
                           "one JSON object per picture, one per line, with the points and curves "
                           "enhance would use at these options");
    statsCommand
        ->add_option("--plot", stats.plot,
                     "draw the picture before and after the stretch at --level, with "
                     "histograms and curves, into a PNG file")
        ->type_name("FILE.png");
    statsCommand->add_flag("-f,--force", stats.force, "replace the plot if it exists");
    AddJobs(statsCommand, stats.jobs);
    AddDecodeOptions(statsCommand, stats.decode);
    statsCommand->footer(
        Footer("  zuzuviz stats scan.png\n"
               "  zuzuviz stats --json photos/*.jpg > tones.jsonl\n"
               "  zuzuviz stats --json --mode luminance --clip-white 2 scan.png\n"
               "  zuzuviz stats --level 8 --plot sheet.png scan.png"));
    statsCommand->callback([&] {
        FinishToneSettings(statsArguments, stats.tone);
        run = [&] {
            if (!LoadMask(statsArguments, stats.decode, stats.tone, err)) return kExitFileFailed;
            return RunStatsCommand(stats, out, err);
        };
    });

    // report
    ReportSettings report;
    report.jobs = DefaultJobs();
    std::uint16_t reportRangeBelow = 0;
    CLI::App* reportCommand =
        app.add_subcommand("report",
                           "write one HTML page of a batch: each picture before and after the stretch, its "
                           "histogram, black and white points, range and verdict");
    AddInputs(reportCommand, report.inputs);
    reportCommand->add_option("--out-dir", report.outDir, "write the page as DIR/report.html (made if missing)")
        ->type_name("DIR");
    reportCommand->add_option("-o,--output", report.output, "write the page to this file instead")
        ->type_name("FILE.html");
    reportCommand
        ->add_option("--level", report.triage.level,
                     "find the points clipping N x 0.1 % of the pixels at each end, N from 1 to 20")
        ->type_name("N")
        ->check(CLI::Range(1, 20))
        ->capture_default_str();
    reportCommand->add_flag("--per-channel", report.triage.perChannel,
                            "find the points for red, green and blue separately");
    reportCommand
        ->add_option("--only-range-below", reportRangeBelow,
                     "call a picture \"low range\" when its black-to-white range is under N "
                     "levels, as enhance --only-range-below N sorts it; N from 1 to 256")
        ->type_name("N")
        ->check(CLI::Range(1, 256))
        ->default_str(std::to_string(kDefaultLowRange));
    reportCommand->add_flag("--only-low-contrast", report.triage.lowContrast,
                            "call a picture \"low contrast\" by the library's test instead, as enhance "
                            "--only-low-contrast sorts it");
    reportCommand->add_flag("-f,--force", report.force, "replace the page if it exists");
    AddJobs(reportCommand, report.jobs);
    AddDecodeOptions(reportCommand, report.decode);
    reportCommand->footer(
        Footer("  zuzuviz report --out-dir scans-report scans/*.png\n"
               "  zuzuviz report --only-range-below 160 -o roll.html roll/*.jpg"));
    reportCommand->callback([&] {
        if (reportRangeBelow > 0) report.triage.lowRange = reportRangeBelow;
        run = [&] { return RunReportCommand(report, out, err); };
    });

    // serve
    ServeSettings serve;
    serve.jobs = DefaultJobs();
    CLI::App* serveCommand =
        app.add_subcommand("serve", "open pictures in an interactive levels page, served on this machine only");
    AddInputs(serveCommand, serve.inputs);
    serveCommand->add_option("--port", serve.port, "listen on this port of 127.0.0.1; 0 picks a free one")
        ->type_name("N")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    AddJobs(serveCommand, serve.jobs);
    AddDecodeOptions(serveCommand, serve.decode);
    serveCommand->footer(
        Footer("  zuzuviz serve scan.png\n"
               "  zuzuviz serve --port 8642 roll/*.jpg\n"
               "\n"
               "It prints the page's address, http://127.0.0.1:PORT/?token=..., and serves\n"
               "until Ctrl-C. Only that address opens the page: it carries a random token,\n"
               "and the server listens on 127.0.0.1 alone. Save writes NAME-levels.EXT beside\n"
               "each picture (NAME-levels-2.EXT... when taken), Save curve NAME-levels.json\n"
               "and .cube; nothing is ever written over a file."));
    serveCommand->callback([&] { run = [&] { return RunServeCommand(serve, out, err); }; });

    // rotate, flip, flop, invert
    FileSettings rotateFiles;
    int angle = 90;
    CLI::App* rotateCommand = app.add_subcommand("rotate", "turn pictures clockwise");
    rotateCommand->add_option("angle", angle, "90, 180 or 270, clockwise")
        ->required()
        ->type_name("DEGREES")
        ->check(CLI::IsMember({90, 180, 270}));
    AddFileOptions(rotateCommand, rotateFiles);
    rotateCommand->footer(
        Footer("  zuzuviz rotate 90 portrait.jpg -o landscape.jpg\n"
               "  zuzuviz rotate 180 --in-place upside-down/*.png"));
    rotateCommand->callback([&] {
        run = [&] {
            return RunFileCommand(
                rotateFiles, [&](codecs::Picture& p) { return RotatePicture(p, angle); }, out, err);
        };
    });

    FileSettings flipFiles;
    CLI::App* flipCommand =
        app.add_subcommand("flip", "mirror pictures top to bottom: the top row becomes the bottom one (see flop)");
    AddFileOptions(flipCommand, flipFiles);
    flipCommand->footer(Footer("  zuzuviz flip scan.bmp -o scan-flipped.bmp"));
    flipCommand->callback([&] { run = [&] { return RunFileCommand(flipFiles, FlipPicture, out, err); }; });

    FileSettings flopFiles;
    CLI::App* flopCommand =
        app.add_subcommand("flop", "mirror pictures left to right: the left edge becomes the right one (see flip)");
    AddFileOptions(flopCommand, flopFiles);
    flopCommand->footer(Footer("  zuzuviz flop selfie.jpg -o mirrored.jpg"));
    flopCommand->callback([&] { run = [&] { return RunFileCommand(flopFiles, FlopPicture, out, err); }; });

    FileSettings invertFiles;
    CLI::App* invertCommand = app.add_subcommand("invert", "turn pictures into their negative");
    AddFileOptions(invertCommand, invertFiles);
    invertCommand->footer(Footer("  zuzuviz invert negative.png -o positive.png"));
    invertCommand->callback([&] { run = [&] { return RunFileCommand(invertFiles, InvertPicture, out, err); }; });

    // resample, thumbnail
    FileSettings resampleFiles;
    std::string resampleSize;
    bool keepAspect = false;
    CLI::App* resampleCommand =
        app.add_subcommand("resample", "resize pictures, averaging the pixels each new one covers");
    resampleCommand->add_option("size", resampleSize, "the new size, or the box to fit with --keep-aspect")
        ->required()
        ->type_name("WxH")
        ->check(FormValidator(ParseSize, "WxH"));
    resampleCommand->add_flag("--keep-aspect", keepAspect, "fit into WxH keeping the proportions");
    AddFileOptions(resampleCommand, resampleFiles);
    resampleCommand->footer(Footer("  zuzuviz resample 800x600 --keep-aspect photo.jpg -o small.jpg"));
    resampleCommand->callback([&] {
        run = [&] {
            const Size size = *ParseSize(resampleSize);
            return RunFileCommand(
                resampleFiles,
                [&](codecs::Picture& p) { return ResamplePicture(p, size.width, size.height, keepAspect); }, out, err);
        };
    });

    FileSettings thumbnailFiles;
    codecs::ThumbnailSettings thumbnail;
    std::string thumbnailSize;
    std::string frame;
    std::string background = "white";
    bool fill = false;
    bool stretch = false;
    bool fit = false;
    bool centre = false;
    CLI::App* thumbnailCommand =
        app.add_subcommand("thumbnail", "make pictures of an exact size: scaled to fit inside it by default");
    thumbnailCommand->add_option("size", thumbnailSize, "the thumbnail's size")
        ->required()
        ->type_name("WxH")
        ->check(FormValidator(ParseSize, "WxH"));
    CLI::Option* fillOption = thumbnailCommand->add_flag(
        "--fill", fill, "scale to cover the whole size, keeping the proportions, and crop what sticks out");
    CLI::Option* stretchOption =
        thumbnailCommand->add_flag("--stretch", stretch, "scale to exactly WxH, distorting the proportions");
    thumbnailCommand
        ->add_flag("--fit", fit,
                   "scale to fit inside WxH keeping the proportions, centred on the "
                   "background (the default; kept for old scripts)")
        ->excludes(fillOption)
        ->excludes(stretchOption);
    fillOption->excludes(stretchOption);
    thumbnailCommand->add_flag("--center", centre,
                               "accepted for old scripts and ignored: the picture is always centred");
    thumbnailCommand
        ->add_option("--frame", frame,
                     "draw a frame of WIDTH pixels around the picture, in COLOR "
                     "(black if not given)")
        ->type_name("WIDTH[:COLOR]")
        ->check(FormValidator(ParseFrame, "WIDTH[:COLOR]"));
    thumbnailCommand
        ->add_option("--background", background, "the colour around the fitted picture and under its transparent parts")
        ->type_name("COLOR")
        ->check(FormValidator(ParseColour, "a CSS colour name, #rgb or #rrggbb"))
        ->capture_default_str();
    AddFileOptions(thumbnailCommand, thumbnailFiles);
    thumbnailCommand->footer(
        Footer("  zuzuviz thumbnail 160x160 photo.jpg -o thumb.png\n"
               "  zuzuviz thumbnail 200x200 --fill --frame 3:#404040 --out-dir thumbs *.jpg\n"
               "  zuzuviz thumbnail 64x64 --stretch --background black icon.png -o icon64.png\n"
               "\n"
               "Colours (COLOR): #rgb, #rrggbb, or one of the 148 CSS colour names in any case\n"
               "(rebeccapurple, SlateGray...), as listed in the named-colour table of the CSS\n"
               "Color Module: https://www.w3.org/TR/css-color-4/#named-colors"));
    thumbnailCommand->callback([&] {
        const Size size = *ParseSize(thumbnailSize);
        thumbnail.width = static_cast<std::uint32_t>(size.width);
        thumbnail.height = static_cast<std::uint32_t>(size.height);
        thumbnail.fit = fill      ? codecs::ThumbnailFit::Fill
                        : stretch ? codecs::ThumbnailFit::Stretch
                                  : codecs::ThumbnailFit::Fit;
        if (!frame.empty()) {
            const Frame parsed = *ParseFrame(frame);
            thumbnail.frameWidth = static_cast<std::uint32_t>(parsed.width);
            thumbnail.frameColour = ToRgb8(parsed.colour);
            if (2 * parsed.width >= size.width || 2 * parsed.width >= size.height) {
                throw CLI::ValidationError("--frame", "a frame of " + std::to_string(parsed.width) +
                                                          " pixels leaves no room in " + thumbnailSize);
            }
        }
        thumbnail.background = ToRgb8(*ParseColour(background));
        run = [&] {
            return RunFileCommand(
                thumbnailFiles, [&](codecs::Picture& p) { return MakeThumbnail(p, thumbnail); }, out, err);
        };
    });

    // demo
    std::string demoFolder = "zuzuviz-demo";
    CLI::App* demoCommand =
        app.add_subcommand("demo", "run every operation on a built-in faded sample and write the results");
    demoCommand->add_option("folder", demoFolder, "where to write (its earlier demo files are replaced)")
        ->type_name("DIR")
        ->capture_default_str();
    demoCommand->footer(Footer("  zuzuviz demo\n  zuzuviz demo /tmp/zuzuviz-demo"));
    demoCommand->callback([&] { run = [&] { return RunDemo(demoFolder, out, err); }; });

    for (FileSettings* files : {&enhanceFiles, &levelsFiles, &midtoneFiles, &rotateFiles, &flipFiles, &flopFiles,
                                &invertFiles, &resampleFiles, &thumbnailFiles}) {
        files->jobs = DefaultJobs();
    }

    PrepareHelp(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) return app.exit(error, out, err);  // --help, --version
        err << "zuzuviz: " << error.what() << " (see zuzuviz --help)\n";
        return kExitUsage;
    }
    return run ? run() : kExitUsage;
}

}  // namespace zuzuviz::cli
