#include "files/files.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

namespace zuzuviz::files {

namespace fs = std::filesystem;

namespace {

// In place, a symbolic link is followed to the file it leads to, which is
// replaced; the link stays as it is and leads to the new file.
std::string InPlaceTarget(const std::string& input) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(input, error))) return input;
    const fs::path file = fs::canonical(input, error);
    // A link that leads nowhere fails when the input is read.
    return error ? input : file.string();
}

}  // namespace

std::optional<std::string> PlanOutputs(const OutputOptions& options, std::vector<OutputTarget>& targets) {
    const int destinations =
        (!options.output.empty() ? 1 : 0) + (!options.outDir.empty() ? 1 : 0) + (options.inPlace ? 1 : 0);
    if (destinations == 0) return std::string("name an output: -o FILE, --out-dir DIR or --in-place");
    if (destinations > 1) return std::string("-o, --out-dir and --in-place exclude each other");
    if (!options.output.empty() && options.inputs.size() != 1) {
        return std::string("-o names one output: use --out-dir DIR for several inputs");
    }
    if (!options.format.empty() && options.outDir.empty()) {
        return std::string("--format goes with --out-dir");
    }
    std::string formatExtension;
    if (!options.format.empty()) {
        const std::optional<codecs::FileFormat> format = FormatOfName("x." + options.format);
        if (!format) {
            return "unknown format '" + options.format + "': use bmp, png, jpg, tif, webp, gif, heic, avif or jxl";
        }
        if (!Writable(*format)) {
            return "format '" + options.format + "' is camera raw, which is only read: use tif or png to keep 16 bits";
        }
        formatExtension = FormatExtension(*format);
    }
    targets.clear();
    std::map<std::string, std::size_t> claimed;  // output path -> first input
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        const std::string& input = options.inputs[i];
        OutputTarget target;
        if (options.inPlace) {
            target.path = InPlaceTarget(input);
        } else if (!options.output.empty()) {
            target.path = options.output;
        } else {
            fs::path name = fs::path(input).filename();
            if (!formatExtension.empty()) name.replace_extension(formatExtension);
            target.path = (fs::path(options.outDir) / name).string();
        }

        std::error_code error;
        const std::string key = fs::weakly_canonical(target.path, error).string();
        const std::optional<codecs::FileFormat> format = FormatOfName(target.path);
        if (!format) {
            target.error = MakeError(Message::UnknownFormat, {target.path});
        } else if (!Writable(*format)) {
            target.error = MakeError(Message::ReadOnlyFormat, {target.path});
        } else if (!options.inPlace && SameFile(input, target.path)) {
            target.error = MakeError(Message::OutputIsInput, {target.path});
        } else if (claimed.count(key) != 0) {
            target.error = MakeError(Message::OutputClash, {target.path, options.inputs[claimed[key]]});
        } else if (!options.inPlace && !options.force && fs::exists(fs::symlink_status(target.path, error))) {
            target.error = MakeError(Message::OutputExists, {target.path});
        }
        claimed.emplace(key, i);
        targets.push_back(std::move(target));
    }
    return std::nullopt;
}

}  // namespace zuzuviz::files
