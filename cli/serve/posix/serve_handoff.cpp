// `zuzuviz serve` in the tool itself: the levels server is a program of
// its own (see cli/tool_parts.h), so the tool hands the whole command line
// over to it, in the same process, once the options have been checked.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/serve/levels_server.h"
#include "cli/tool_parts.h"
#include "codecs/format_modules.h"

namespace zuzuviz::cli {

int RunServeCommand(const ServeSettings&, std::ostream& out, std::ostream& err) {
    std::string why;
    const std::string server = codecs::FindPart(kServerProgramName, why);
    // The command line as the tool was given it, word by word.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string words((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < words.size();) {
        const std::size_t end = words.find('\0', at);
        arguments.push_back(words.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? words.size() : end + 1;
    }
    if (server.empty() || arguments.empty()) {
        err << "zuzuviz: serve: cannot start the levels server: "
            << (server.empty() ? why : "cannot read the command line") << "\n";
        return kExitFileFailed;
    }
    arguments[0] = server;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    out.flush();
    err.flush();
    execv(server.c_str(), argv.data());
    err << "zuzuviz: serve: cannot start the levels server " << server << ": " << std::strerror(errno) << "\n";
    return kExitFileFailed;
}

}  // namespace zuzuviz::cli
