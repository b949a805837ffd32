// The tone commands' groups of options, declared once: the points, shape
// and counting groups enhance and stats share (midtones --auto takes the
// counting one), the options of the points and of the triage that report
// words its own way, and the checks that need all of them at once.
#ifndef ZUZUVIZ_CLI_OPTIONS_TONE_OPTIONS_H
#define ZUZUVIZ_CLI_OPTIONS_TONE_OPTIONS_H

#include <CLI/CLI.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/tone/tone_settings.h"
#include "codecs/codec_status.h"

namespace zuzuviz::cli {

// --level N, 1 to 20, its default shown: the clips of N x 0.1 %.
CLI::Option* AddLevelOption(CLI::App* command, std::uint16_t& level, const std::string& help);
// --per-channel: points for red, green and blue apart.
CLI::Option* AddPerChannelOption(CLI::App* command, bool& perChannel, const std::string& help);
// --only-low-contrast: the library's low-contrast test sorts the pictures.
CLI::Option* AddLowContrastOption(CLI::App* command, bool& lowContrast, const std::string& help);
// --only-range-below N, 1 to 256: the black-to-white range sorts them.
CLI::Option* AddRangeBelowOption(CLI::App* command, std::uint16_t& range, const std::string& help);

// What the options' texts hold until the command line is read whole.
struct ToneArguments {
    double clipBlackValue = 0.0;
    double clipWhiteValue = 0.0;
    std::string mode;
    std::string outputLevels;
    std::string region;
    std::string mask;
    std::string gammaText;
    std::string whiteBalance;
    std::string borders = "auto";
    CLI::Option* level = nullptr;
    CLI::Option* clipBlack = nullptr;
    CLI::Option* clipWhite = nullptr;
    CLI::Option* modeOption = nullptr;
    CLI::Option* perChannel = nullptr;
    CLI::Option* outputLevelsOption = nullptr;
    CLI::Option* gamma = nullptr;
    CLI::Option* strength = nullptr;
    CLI::Option* regionOption = nullptr;
    CLI::Option* maskOption = nullptr;
    CLI::Option* ignoreAlpha = nullptr;
    CLI::Option* whiteBalanceOption = nullptr;
    CLI::Option* bordersOption = nullptr;
};

// The points group: --level, --clip-black, --clip-white, --mode,
// --per-channel, --white-balance.
void AddPointOptions(CLI::App* command, ToneSettings& settings, ToneArguments& arguments);
// The shape group: --output-levels, --gamma, --strength.
void AddShapeOptions(CLI::App* command, ToneSettings& settings, ToneArguments& arguments);
// The counting group: --roi, --mask, --ignore-alpha, --borders (frames
// left out unless --borders keep).
void AddCountingOptions(CLI::App* command, ToneSettings& settings, ToneArguments& arguments);

// Every option the arguments hold, for excludes() and needs().
std::vector<CLI::Option*> AddedOptions(const ToneArguments& arguments);

// Takes the texts into the settings and checks the options together;
// throws CLI::ValidationError for a wrong command line.
void FinishToneSettings(const ToneArguments& arguments, ToneSettings& settings);

// Reads the --mask file, if one was named; false (the reason said on
// `err`) when it cannot be read.
bool LoadMask(const ToneArguments& arguments, const codecs::DecodeOptions& decode, ToneSettings& settings,
              std::ostream& err);

}  // namespace zuzuviz::cli

#endif
