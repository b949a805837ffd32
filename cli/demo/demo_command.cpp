// zuzuviz demo: every operation on a built-in faded sample, each result
// written with the command that makes it and the export whose bytes it is.
#include <CLI/CLI.hpp>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include "cli/batch/operation.h"
#include "cli/command_table.h"
#include "cli/demo/sample_picture.h"
#include "cli/enhance/enhance.h"
#include "cli/exit_status.h"
#include "cli/geometry/geometry.h"
#include "cli/help_format.h"
#include "cli/midtones/midtones.h"
#include "cli/stats/tone_report.h"
#include "cli/tone/tone_sheets.h"
#include "files/files.h"

namespace zuzuviz::cli {
namespace {

namespace fs = std::filesystem;
using codecs::Picture;

int RunDemo(const std::string& folderName, std::ostream& out, std::ostream& err) {
    const fs::path folder(folderName);
    if (auto failed = files::CreateFolder(folderName)) {
        err << files::ErrorLine(folderName, *failed) << "\n";
        return kExitFileFailed;
    }
    Picture sample;
    if (!MakeSamplePicture(sample)) {
        err << "zuzuviz: demo: " << files::FormatMessage(files::Message::OutOfMemory) << "\n";
        return kExitFileFailed;
    }

    bool failed = false;
    // The demo owns its folder: each run replaces what the last one wrote.
    const auto write = [&](Picture& picture, const std::string& name, const std::string& what) {
        const std::string path = (folder / name).string();
        if (auto problem = files::WritePictureSafely(picture, path, true, files::EncoderSettings())) {
            if (problem->message == files::Message::Interrupted) return;  // said once, below
            err << files::ErrorLine("demo", *problem) << "\n";
            failed = true;
            return;
        }
        out << "wrote " << path << "  (" << what << ")\n";
    };
    const auto report = [&](Picture& picture, const std::string& name) {
        ToneReport tones;
        if (!MeasureTones(picture, ToneSettings(), 1, tones)) {
            out << ReportText(name, tones) << TerminalHistogram(tones, kHistogramColumns);
        }
    };

    out << "The sample: a faded, warm landscape of " << kSampleWidth << " x " << kSampleHeight << " pixels\n\n";
    report(sample, "sample");
    out << "\n";
    write(sample, "sample.png", "the sample, before");
    write(sample, "sample.bmp", "the sample as a BMP file");

    struct Step {
        const char* file;
        const char* what;
        PictureOperation operation;
    };
    EnhanceSettings combined;
    EnhanceSettings perChannel;
    perChannel.perChannel = true;
    codecs::ThumbnailSettings thumbnail;
    thumbnail.width = 160;
    thumbnail.height = 160;
    thumbnail.frameWidth = 3;
    thumbnail.frameColour = codecs::Rgb8{40, 40, 40};
    const Step steps[] = {
        {"enhanced.png", "enhance --level 5: one curve for all channels, the bytes of ZREnhanceDIB",
         [&](Picture& p) { return Enhance(p, combined); }},
        {"enhanced-per-channel.png",
         "enhance --level 5 --per-channel: points per channel, cast removed, the bytes of ZUZuvizEnhanceDIB",
         [&](Picture& p) { return Enhance(p, perChannel); }},
        {"midtones.png", "midtones 40 40 40: midtones brighter, the bytes of ZRAdjustMidtonesForDIB",
         [](Picture& p) { return AdjustMidtones(p, 40, 40, 40); }},
        {"rotated.png", "rotate 90: a quarter turn clockwise", [](Picture& p) { return RotatePicture(p, 90); }},
        {"flipped.png", "flip: mirrored top to bottom", [](Picture& p) { return FlipPicture(p); }},
        {"flopped.png", "flop: mirrored left to right", [](Picture& p) { return FlopPicture(p); }},
        {"inverted.png", "invert: the negative", [](Picture& p) { return InvertPicture(p); }},
        {"resampled.png", "resample 240x160: averaged by area",
         [](Picture& p) { return ResamplePicture(p, 240, 160, true); }},
        {"thumbnail.png", "thumbnail 160x160: fitted into a framed box",
         [&](Picture& p) { return MakeThumbnail(p, thumbnail); }},
    };
    const auto interrupted = [&] {
        if (!files::InterruptRequested()) return false;
        err << files::ErrorLine("demo", files::MakeError(files::Message::Interrupted)) << "\n";
        return true;
    };
    for (const Step& step : steps) {
        if (interrupted()) return kExitInterrupted;
        Picture work;
        if (!codecs::CopyPicture(sample, work).ok()) {
            err << "zuzuviz: demo: " << files::FormatMessage(files::Message::OutOfMemory) << "\n";
            return kExitFileFailed;
        }
        const OperationResult result = step.operation(work);
        if (result.error) {
            err << files::ErrorLine(std::string("demo: ") + step.file, *result.error) << "\n";
            failed = true;
            continue;
        }
        write(work, step.file, step.what);
        if (std::strcmp(step.file, "enhanced.png") == 0) {
            out << "\n";
            report(work, "enhanced");
            out << "\n";
        }
    }

    if (interrupted()) return kExitInterrupted;
    const std::string sheetPath = (folder / "comparison-sheet.png").string();
    if (auto problem = WriteToneSheet(sample, "sample.png", LevelOptions(5, false), sheetPath, true)) {
        err << files::ErrorLine("demo: comparison-sheet.png", *problem) << "\n";
        failed = true;
    } else {
        out << "wrote " << sheetPath << "  (before and after, their histograms and the curves)\n";
    }
    if (interrupted()) return kExitInterrupted;
    return failed ? kExitFileFailed : kExitSuccess;
}

class DemoCommand : public Command {
  public:
    const char* Name() const override { return "demo"; }
    const char* Summary() const override {
        return "run every operation on a built-in faded sample and write the results";
    }

    void Declare(CLI::App& command) override {
        command.add_option("folder", folder_, "where to write (its earlier demo files are replaced)")
            ->type_name("DIR")
            ->capture_default_str();
        command.footer(Footer("  zuzuviz demo\n  zuzuviz demo /tmp/zuzuviz-demo"));
    }

    int Run(std::ostream& out, std::ostream& err) override { return RunDemo(folder_, out, err); }

  private:
    std::string folder_ = "zuzuviz-demo";
};

}  // namespace

std::unique_ptr<Command> MakeDemoCommand() { return std::make_unique<DemoCommand>(); }

}  // namespace zuzuviz::cli
