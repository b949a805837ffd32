#include "cli/options/tone_options.h"

#include <ostream>

#include "cli/options/argument_forms.h"

namespace zuzuviz::cli {
namespace {

// What a refused set of options means on the command line.
std::string OptionsProblem(zuzuviz_status status) {
    switch (status) {
        case ZUZUVIZ_ERR_CLIP:
            return "--clip-black and --clip-white take a percentage from 0 to 50 in steps of 0.001";
        case ZUZUVIZ_ERR_OUTPUT_LEVELS:
            return "--output-levels takes LO,HI from 0 to 255";
        case ZUZUVIZ_ERR_GAMMA:
            return "--gamma takes a number from 0.01 to 100, or auto";
        case ZUZUVIZ_ERR_STRENGTH:
            return "--strength takes a percentage from 0 to 100";
        default:
            return zuzuviz_status_text(status);
    }
}

}  // namespace

CLI::Option* AddLevelOption(CLI::App* command, std::uint16_t& level, const std::string& help) {
    return command->add_option("--level", level, help)->type_name("N")->check(CLI::Range(1, 20))->capture_default_str();
}

CLI::Option* AddPerChannelOption(CLI::App* command, bool& perChannel, const std::string& help) {
    return command->add_flag("--per-channel", perChannel, help);
}

CLI::Option* AddLowContrastOption(CLI::App* command, bool& lowContrast, const std::string& help) {
    return command->add_flag("--only-low-contrast", lowContrast, help);
}

CLI::Option* AddRangeBelowOption(CLI::App* command, std::uint16_t& range, const std::string& help) {
    return command->add_option("--only-range-below", range, help)->type_name("N")->check(CLI::Range(1, 256));
}

void AddPointOptions(CLI::App* command, ToneSettings& settings, ToneArguments& arguments) {
    arguments.level = AddLevelOption(command, settings.level,
                                     "clip N x 0.1 % of the pixels at each end before the "
                                     "points are found, N from 1 to 20");
    arguments.clipBlack = command
                              ->add_option("--clip-black", arguments.clipBlackValue,
                                           "clip P % of the pixels at the dark end instead (0 to 50, "
                                           "in steps of 0.001)")
                              ->type_name("P")
                              ->check(CLI::Range(0.0, 50.0));
    arguments.clipWhite =
        command
            ->add_option("--clip-white", arguments.clipWhiteValue, "clip P % of the pixels at the bright end instead")
            ->type_name("P")
            ->check(CLI::Range(0.0, 50.0));
    arguments.modeOption = command
                               ->add_option("--mode", arguments.mode,
                                            "combined: one curve from red, green and blue counted together (colours "
                                            "keep their balance); per-channel: points and a curve per channel (casts "
                                            "removed); luminance: the cast removed, each pixel's brightness following "
                                            "the combined curve")
                               ->type_name("MODE")
                               ->check(CLI::IsMember({"combined", "per-channel", "luminance"}))
                               ->default_str("combined");
    arguments.perChannel = AddPerChannelOption(command, settings.perChannel, "the same as --mode per-channel")
                               ->excludes(arguments.modeOption);
    arguments.whiteBalanceOption =
        command
            ->add_option("--white-balance", arguments.whiteBalance,
                         "remove a colour cast with one gain per channel before the stretch, the cast "
                         "estimated on the pixels neither clipped nor near black: auto (near-neutral "
                         "pixels weighted, with the brightest, as the stretch will leave them; leaves a "
                         "picture with little neutral in it, or whose colour is more likely its own than "
                         "the light's, nearly alone), grey-world (the channels' means made equal) or "
                         "white-patch (the brightest pixels made neutral)")
            ->type_name("METHOD")
            ->check(CLI::IsMember({"auto", "grey-world", "white-patch"}));
}

void AddShapeOptions(CLI::App* command, ToneSettings& settings, ToneArguments& arguments) {
    arguments.outputLevelsOption =
        command
            ->add_option("--output-levels", arguments.outputLevels,
                         "stretch onto LO..HI instead of 0..255 (on the 0..255 scale at 16 bits "
                         "too; LO above HI inverts)")
            ->type_name("LO,HI")
            ->check(FormCheck(ParseLevelPair, "LO,HI from 0 to 255"));
    arguments.gamma = command
                          ->add_option("--gamma", arguments.gammaText,
                                       "a power curve between the points, G from 0.01 to 100 (1 is a "
                                       "straight line, above 1 brightens), instead of the two "
                                       "straight ramps that meet the middle value halfway; auto: a "
                                       "gamma from 0.5 (darker) to 1.25 that makes the stretch act as "
                                       "a change of exposure, or, where the highlights are clipped, "
                                       "brings the mean lightness to mid-grey")
                          ->type_name("G|auto")
                          ->check(FormCheck(ParseGamma, "a number from 0.01 to 100, or auto"));
    arguments.strength = command
                             ->add_option("--strength", settings.strength,
                                          "blend the curve with the picture as it is: 0 changes "
                                          "nothing, 100 the whole curve")
                             ->type_name("S")
                             ->check(CLI::Range(0.0, 100.0))
                             ->default_str("100");
}

void AddCountingOptions(CLI::App* command, ToneSettings& settings, ToneArguments& arguments) {
    arguments.regionOption = command
                                 ->add_option("--roi", arguments.region,
                                              "count the histogram in this region only (x, y from the top left), then "
                                              "correct the whole picture")
                                 ->type_name("X,Y,W,H")
                                 ->check(FormCheck(ParseRegion, "X,Y,W,H"));
    arguments.maskOption = command
                               ->add_option("--mask", arguments.mask,
                                            "count only the pixels where this picture of the same "
                                            "size is not black (any channel above 0, and not "
                                            "transparent), then correct the whole picture")
                               ->type_name("FILE");
    arguments.ignoreAlpha = command->add_flag("--ignore-alpha", settings.countTransparent,
                                              "count transparent pixels (alpha 0) too; without it they "
                                              "are left out of the histogram");
    arguments.bordersOption = command
                                  ->add_option("--borders", arguments.borders,
                                               "auto: leave uniform frame bars at the edges (black, white or "
                                               "any one colour, as letterboxes and scanner frames are) out of "
                                               "the count, and say so; keep: count every pixel")
                                  ->type_name("keep|auto")
                                  ->check(CLI::IsMember({"keep", "auto"}))
                                  ->capture_default_str();
}

std::vector<CLI::Option*> AddedOptions(const ToneArguments& arguments) {
    std::vector<CLI::Option*> options;
    for (CLI::Option* option :
         {arguments.level, arguments.clipBlack, arguments.clipWhite, arguments.modeOption, arguments.perChannel,
          arguments.outputLevelsOption, arguments.gamma, arguments.strength, arguments.regionOption,
          arguments.maskOption, arguments.ignoreAlpha, arguments.whiteBalanceOption, arguments.bordersOption}) {
        if (option != nullptr) options.push_back(option);
    }
    return options;
}

void FinishToneSettings(const ToneArguments& arguments, ToneSettings& settings) {
    settings.levelGiven = arguments.level != nullptr && arguments.level->count() > 0;
    if (!arguments.gammaText.empty()) {
        const double gamma = *ParseGamma(arguments.gammaText);
        settings.autoGamma = gamma == 0.0;
        settings.gamma = gamma;
    }
    if (!arguments.whiteBalance.empty()) {
        settings.whiteBalance = arguments.whiteBalance == "grey-world"    ? ZUZUVIZ_WHITE_BALANCE_GREY_WORLD
                                : arguments.whiteBalance == "white-patch" ? ZUZUVIZ_WHITE_BALANCE_WHITE_PATCH
                                                                          : ZUZUVIZ_WHITE_BALANCE_AUTO;
    }
    // The commands with a counting group leave frames out unless told to keep them.
    if (arguments.bordersOption != nullptr) settings.detectBorders = arguments.borders == "auto";
    if (arguments.clipBlack != nullptr && arguments.clipBlack->count() > 0)
        settings.clipBlack = arguments.clipBlackValue;
    if (arguments.clipWhite != nullptr && arguments.clipWhite->count() > 0)
        settings.clipWhite = arguments.clipWhiteValue;
    if (!arguments.mode.empty()) {
        settings.mode = arguments.mode == "luminance"     ? ZUZUVIZ_LUMINANCE
                        : arguments.mode == "per-channel" ? ZUZUVIZ_PER_CHANNEL
                                                          : ZUZUVIZ_COMBINED;
    }
    if (!arguments.outputLevels.empty()) {
        const auto levels = *ParseLevelPair(arguments.outputLevels);
        settings.outputBlack = levels.first;
        settings.outputWhite = levels.second;
    }
    if (!arguments.region.empty()) settings.region = ParseRegion(arguments.region);
    const zuzuviz_options options = BaseOptions(settings);
    const zuzuviz_status status = zuzuviz_check_options(&options);
    if (status != ZUZUVIZ_OK) throw CLI::ValidationError(OptionsProblem(status));
}

bool LoadMask(const ToneArguments& arguments, const codecs::DecodeOptions& decode, ToneSettings& settings,
              std::ostream& err) {
    if (arguments.mask.empty()) return true;
    auto mask = std::make_shared<CountMask>();
    if (auto failed = LoadCountMask(arguments.mask, decode, *mask)) {
        err << files::ErrorLine(arguments.mask, *failed) << "\n";
        return false;
    }
    settings.mask = std::move(mask);
    return true;
}

}  // namespace zuzuviz::cli
