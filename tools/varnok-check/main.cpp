// varnok-check <game-folder>
// Reads a game folder as the engine does and prints every problem found, one
// per line, as "path:line: error: text" or "path:line: warning: text" (line 0:
// the file as a whole). Exits with 1 when there was an error, 0 otherwise,
// and 2 when it was called wrongly.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: varnok-check <game-folder>\n");
        return 2;
    }
    std::vector<vk_Finding> found;
    {
        const QuietStandardOutput quiet;
        found = vk_CheckGame(argv[1]);
    }
    size_t errors = 0;
    for (const vk_Finding& finding : found) {
        std::printf("%s\n", vk_FormatFinding(finding).c_str());
        if (finding.severity == vk_Severity::Error) ++errors;
    }
    return errors > 0 ? 1 : 0;
}
