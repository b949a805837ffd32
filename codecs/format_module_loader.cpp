// Loading the format modules (format_modules.h).
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "codecs/format_module.h"
#include "codecs/format_module_build.h"
#include "codecs/format_modules.h"

namespace zuzuviz::codecs {
namespace {

enum class Family { Heif, Jxl, Raw };
constexpr int kFamilies = 3;

struct FamilyNames {
    const char* module;   // the module's file
    const char* formats;  // what it reads, for messages
};
constexpr FamilyNames kNames[kFamilies] = {
    {"zuzuviz-codecs-heif.so", "HEIF and AVIF"},
    {"zuzuviz-codecs-jxl.so", "JPEG XL"},
    {"zuzuviz-codecs-raw.so", "camera raw"},
};

struct LoadedModule {
    const FormatModule* module = nullptr;
    std::string why;  // when there is none
};

// The folder, with its closing slash, of the executable or shared object
// this code was linked into: the tool, a test, the Python extension.
std::string OwnFolder() {
    Dl_info info{};
    link_map* object = nullptr;
    static const int kHere = 0;
    if (dladdr1(&kHere, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0 || object == nullptr) {
        return "";
    }
    // The main program's entry has no name of its own.
    const std::string named = object->l_name[0] != '\0' ? object->l_name : "/proc/self/exe";
    char* resolved = realpath(named.c_str(), nullptr);
    if (resolved == nullptr) return "";
    const std::string path(resolved);
    std::free(resolved);
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

LoadedModule Load(const char* name) {
    LoadedModule loaded;
    const std::string path = FindPart(name, loaded.why);
    if (path.empty()) return loaded;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror names the object that failed, which may be a library
        // the module needs rather than the module.
        const char* error = dlerror();
        loaded.why = "cannot load " + path + (error != nullptr ? std::string(": ") + error : std::string());
        return loaded;
    }
    using Entry = const FormatModule* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, kFormatModuleEntry));
    const FormatModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr) {
        loaded.why = path + " is not a zuzuviz format module of this version (no " + kFormatModuleEntry + ")";
    } else if (module->abi != kFormatModuleAbi) {
        loaded.why =
            path + " has module interface " + std::to_string(module->abi) + ", not " + std::to_string(kFormatModuleAbi);
    } else if (module->build == nullptr || std::strcmp(module->build, kFormatModuleBuild) != 0) {
        loaded.why = path + " comes from another build (" + (module->build != nullptr ? module->build : "none") +
                     ", not " + kFormatModuleBuild + ")";
    } else {
        loaded.module = module;
    }
    // A refused object stays loaded too: what it loaded with it (GLib
    // under a sheets' module put in the wrong place, say) is not made to
    // be unloaded, and the process ends having called nothing of it.
    return loaded;
}

// Loaded once for the whole run, by whichever thread needs it first.
const LoadedModule& Module(Family family) {
    static LoadedModule loaded[kFamilies];
    static std::once_flag once[kFamilies];
    const int at = static_cast<int>(family);
    std::call_once(once[at], [at] { loaded[at] = Load(kNames[at].module); });
    return loaded[at];
}

// The words of a call that has no module to go to.
std::string Missing(Family family, const LoadedModule& loaded) {
    return std::string(kNames[static_cast<int>(family)].formats) + " without their codec module: " + loaded.why;
}

// The module's codec `member`, or null (with `missing` said) when the
// module is not there or lacks it.
template <typename Function>
Function CodecOf(Family family, Function FormatModule::*member, std::string& missing) {
    const LoadedModule& loaded = Module(family);
    if (loaded.module == nullptr) {
        missing = Missing(family, loaded);
        return nullptr;
    }
    Function codec = loaded.module->*member;
    if (codec == nullptr) missing = Missing(family, {nullptr, "the module holds no such codec"});
    return codec;
}

DecodeResult DecodeThrough(Family family, DecodeFunction FormatModule::*member, const std::uint8_t* data,
                           std::size_t size, const DecodeOptions& options, Picture& picture) {
    std::string missing;
    const DecodeFunction decode = CodecOf(family, member, missing);
    if (decode == nullptr) {
        picture.Clear();
        picture.info = PictureInfo();
        return DecodeFailure(DecodeStatus::UnsupportedLayout, missing);
    }
    return decode(data, size, options, picture);
}

}  // namespace

std::string FindPart(const char* name, std::string& why) {
    const std::string own = OwnFolder();
    std::vector<std::string> folders;
    const auto add = [&folders](const std::string& folder) {
        const std::string normal = std::filesystem::path(folder).lexically_normal().string();
        if (std::find(folders.begin(), folders.end(), normal) == folders.end()) folders.push_back(normal);
    };
    if (!own.empty()) {
        add(own);
        add(own + ZUZUVIZ_PARTS_FROM_BIN + "/");
    }
    add(ZUZUVIZ_INSTALLED_PARTS "/");
    for (const std::string& folder : folders) {
        const std::string candidate = folder + name;
        if (access(candidate.c_str(), R_OK) == 0) return candidate;
    }
    why = std::string(name) + " is not in ";
    for (std::size_t i = 0; i < folders.size(); ++i) {
        why += (i == 0 ? "" : i + 1 == folders.size() ? " or " : ", ") + folders[i];
    }
    return "";
}

DecodeResult DecodeHeifOnDemand(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                                Picture& picture) {
    return DecodeThrough(Family::Heif, &FormatModule::decodeHeif, data, size, options, picture);
}

DecodeResult DecodeJxlOnDemand(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                               Picture& picture) {
    return DecodeThrough(Family::Jxl, &FormatModule::decodeJxl, data, size, options, picture);
}

DecodeResult DecodeRawOnDemand(const std::uint8_t* data, std::size_t size, const DecodeOptions& options,
                               Picture& picture) {
    return DecodeThrough(Family::Raw, &FormatModule::decodeRaw, data, size, options, picture);
}

EncodeStatus EncodeHeifOnDemand(const Picture& picture, const HeifSettings& settings, std::vector<std::uint8_t>& heif,
                                std::string& error) {
    const HeifEncodeFunction encode = CodecOf(Family::Heif, &FormatModule::encodeHeif, error);
    return encode != nullptr ? encode(picture, settings, heif, error) : EncodeStatus::Failed;
}

EncodeStatus EncodeJxlOnDemand(const Picture& picture, const JxlSettings& settings, std::vector<std::uint8_t>& jxl,
                               std::string& error) {
    const JxlEncodeFunction encode = CodecOf(Family::Jxl, &FormatModule::encodeJxl, error);
    return encode != nullptr ? encode(picture, settings, jxl, error) : EncodeStatus::Failed;
}

}  // namespace zuzuviz::codecs
