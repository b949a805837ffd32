// The glue between the command line and the tone operations: the options
// only enhance, midtones and levels have, their checks once the command
// line is read, and the runs that need files of their own (the mask, a
// curve to apply) before the batch starts.
#ifndef ZUZUVIZ_CLI_TONE_COMMANDS_H
#define ZUZUVIZ_CLI_TONE_COMMANDS_H

#include <CLI/CLI.hpp>

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/file_commands.h"
#include "cli/operations.h"
#include "cli/tone_arguments.h"

namespace zuzuviz::cli {

struct EnhanceArguments {
    ToneArguments tone;
    std::string curve;   // --curve FILE
    std::string report;  // --report FILE.html
    bool linked = false;
    CLI::Option* curveOption = nullptr;
    CLI::Option* saveCurve = nullptr;
    CLI::Option* linkedOption = nullptr;
};

// --curve, --save-curve, --linked and --dry-run; call after the point,
// shape and counting options and the triage flags, which --curve excludes.
void AddCurveOptions(CLI::App* command, EnhanceSettings& settings, FileSettings& files, EnhanceArguments& arguments,
                     const std::vector<CLI::Option*>& triage);
// Throws CLI::ValidationError for options that do not fit together.
void FinishEnhance(const EnhanceArguments& arguments, const FileSettings& files, EnhanceSettings& settings);
// Loads the mask and the curve file, then runs the batch, linked or not.
int RunEnhanceCommand(const FileSettings& files, EnhanceSettings& settings, const EnhanceArguments& arguments,
                      std::ostream& out, std::ostream& err);

// midtones [RED GREEN BLUE] FILE...: the words before the files are the
// percentages unless --auto.
struct MidtoneArguments {
    std::string words[3];  // what stood in the percentages' places
    bool automatic = false;
    AutoMidtoneSettings settings;
    ToneArguments counting;
    std::uint8_t red = 50;
    std::uint8_t green = 50;
    std::uint8_t blue = 50;
};
// Sorts the positional words into percentages and files; throws
// CLI::ValidationError.
void FinishMidtones(MidtoneArguments& arguments, FileSettings& files);
int RunMidtonesCommand(const FileSettings& files, MidtoneArguments& arguments, std::ostream& out, std::ostream& err);

struct LevelsArguments {
    std::string input = "0,255";
    std::string output = "0,255";
    std::string channels = "rgb";
    double gamma = 1.0;
};
// Throws CLI::ValidationError.
LevelsSettings FinishLevels(const LevelsArguments& arguments);

}  // namespace zuzuviz::cli

#endif
