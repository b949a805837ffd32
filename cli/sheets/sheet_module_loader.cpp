#include <dlfcn.h>

#include <mutex>
#include <string>

#include "cli/sheets/sheet_module.h"
#include "cli/tool_parts.h"
#include "codecs/format_modules.h"

namespace zuzuviz::cli {
namespace {

struct LoadedModule {
    const SheetModule* module = nullptr;
    std::string why;  // when there is none
};

// Loaded once for the whole run, by whichever thread draws first; kept
// until the process ends.
const LoadedModule& Module() {
    static LoadedModule loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string path = codecs::FindPart(kSheetModuleName, loaded.why);
        if (path.empty()) return;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* error = dlerror();
            loaded.why = error != nullptr ? error : "cannot load " + path;
            return;
        }
        using Entry = const SheetModule* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(handle, kSheetModuleEntry));
        if (entry == nullptr || entry() == nullptr || entry()->drawSheet == nullptr) {
            loaded.why = path + " has no " + kSheetModuleEntry;
            return;
        }
        loaded.module = entry();
    });
    return loaded;
}

}  // namespace

std::optional<SheetProblem> DrawSheetOnDemand(const SheetContent& content, SheetPixels& sheet) {
    const LoadedModule& loaded = Module();
    if (loaded.module == nullptr) {
        return SheetProblem{SheetFault::DrawingFailed, "the drawing module is missing: " + loaded.why};
    }
    return loaded.module->drawSheet(content, sheet);
}

}  // namespace zuzuviz::cli
