// varnok-check <game-folder>
// Reads a game folder as the engine does and prints every problem found, one
// per line, as "path:line: error: text" or "path:line: warning: text" (line 0:
// the file as a whole). Exits with 1 when there was an error, 0 otherwise,
// and 2 when it was called wrongly. "--help" prints the usage on standard
// output and exits with 0.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "check/ContentChecker.h"

namespace {

// The engine echoes its log lines on standard output; while it works, they
// go nowhere, so that the findings alone are printed there.
class QuietStandardOutput {
public:
    QuietStandardOutput() {
        std::fflush(stdout);
        saved = ::dup(STDOUT_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY);
        if (saved >= 0 && nowhere >= 0) ::dup2(nowhere, STDOUT_FILENO);
        if (nowhere >= 0) ::close(nowhere);
    }
    ~QuietStandardOutput() {
        std::fflush(stdout);
        if (saved < 0) return;
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
    QuietStandardOutput(const QuietStandardOutput&) = delete;
    QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

private:
    int saved = -1;
};

constexpr const char* usage =
    "usage: varnok-check [--] <game-folder>\n"
    "Reads the game folder as the engine does and prints one line per problem,\n"
    "\"path:line: error: text\" or \"path:line: warning: text\" (line 0: the whole file).\n"
    "Exit code: 0 no error (warnings only, or nothing found), 1 errors, 2 called wrongly.\n"
    "  -h, --help  print this text\n"
    "  --          the next argument is the folder, even if it begins with '-'\n";

// The game folder named by the arguments; `exitCode` set when there is none to check.
std::optional<std::string> GameFolderArgument(int argc, char** argv, int& exitCode) {
    std::vector<std::string> folders;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            std::fputs(usage, stdout);
            exitCode = 0;
            return std::nullopt;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            // Never taken for a folder: "--help" checked as one would say it does not exist.
            std::fprintf(stderr, "varnok-check: unknown option %s\n%s", argument.c_str(), usage);
            exitCode = 2;
            return std::nullopt;
        } else {
            folders.push_back(argument);
        }
    }
    if (folders.size() == 1) return folders[0];
    std::fprintf(stderr, "varnok-check: %s\n%s",
                 folders.empty() ? "no game folder given" : "more than one game folder given", usage);
    exitCode = 2;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    const std::optional<std::string> folder = GameFolderArgument(argc, argv, exitCode);
    if (!folder) return exitCode;
    std::vector<vk_Finding> found;
    {
        const QuietStandardOutput quiet;
        found = vk_CheckGame(*folder);
    }
    size_t errors = 0;
    for (const vk_Finding& finding : found) {
        std::printf("%s\n", vk_FormatFinding(finding).c_str());
        if (finding.severity == vk_Severity::Error) ++errors;
    }
    return errors > 0 ? 1 : 0;
}
