// The tone commands' options on the command line: the point, shape and
// counting options enhance and stats share (midtones --auto takes the
// counting ones), the forms they are written in, and the checks that need
// all of them at once.
#ifndef ZUZUVIZ_CLI_TONE_ARGUMENTS_H
#define ZUZUVIZ_CLI_TONE_ARGUMENTS_H

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>

#include "cli/operations.h"
#include "cli/tone_settings.h"
#include "codecs/codec_status.h"

namespace zuzuviz::cli {

// "LO,HI": two numbers from 0 to 255.
std::optional<std::pair<double, double>> ParseLevelPair(const std::string& text);
// "r", "gb", "rgb"...: each of r, g and b at most once, in any order.
std::optional<LevelsSettings> ParseChannels(const std::string& text);

// What the options' texts hold until the command line is read whole.
struct ToneArguments {
    double clipBlackValue = 0.0;
    double clipWhiteValue = 0.0;
    std::string mode;
    std::string outputLevels;
    std::string region;
    std::string mask;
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
};

// --level, --clip-black, --clip-white, --mode, --per-channel.
void AddPointOptions(CLI::App* command, ToneSettings& settings, ToneArguments& arguments);
// --output-levels, --gamma, --strength.
void AddShapeOptions(CLI::App* command, ToneSettings& settings, ToneArguments& arguments);
// --roi, --mask, --ignore-alpha.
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
