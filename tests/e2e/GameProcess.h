#pragma once
// The staged game run as a separate process the way a player starts it, with
// the automation variables, its own per-user data folder and its output kept
// in files; and the X tools the end-to-end tests drive it with.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GameProcess {
public:
    // Starts `executable` with `arguments` and the current environment plus
    // `environment` (an empty value removes the variable). Standard output and
    // error go to files in `outputFolder`.
    GameProcess(const std::filesystem::path& executable, const std::map<std::string, std::string>& environment,
                const std::filesystem::path& outputFolder, const std::vector<std::string>& arguments = {});
    // Kills a game still running.
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool Started() const { return pid > 0; }
    pid_t GetPid() const { return pid; }
    // The exit code once the process ended within `seconds`; nothing if it did
    // not, or if it died of a signal.
    std::optional<int> WaitForExit(double seconds);
    // Asks the game to close as the desktop does at log-out, and waits.
    std::optional<int> Stop(double seconds = 20.0);
    std::string ReadStandardError() const;
    std::string ReadStandardOutput() const;
    // Sends a signal to a process still running.
    void Signal(int number) const;

private:
    pid_t pid = -1;
    bool ended = false;
    std::filesystem::path errorPath;
    std::filesystem::path outputPath;
};

// A copy of a game folder (the staged sample game, say) to damage or change.
void CopyGameFolder(const std::filesystem::path& from, const std::filesystem::path& to);

// Polls `path` until it contains `text`, for at most `seconds`.
bool WaitForFileText(const std::filesystem::path& path, const std::string& text, double seconds);

// Runs xdotool with `arguments`, answering its standard output (trimmed), or
// nothing when it failed. The X server now and then refuses a client right
// after another one left: a failed call is tried again a few times.
std::optional<std::string> Xdotool(const std::string& arguments);
// The first visible window of the process, waiting up to `seconds` for it.
std::optional<std::string> WaitForWindowOf(pid_t pid, double seconds);
// The first visible window titled exactly `title`, waiting up to `seconds`.
std::optional<std::string> WaitForWindowNamed(const std::string& title, double seconds);
// Every visible window whose X class is `className`.
int CountWindowsOfClass(const std::string& className);
// Width and height of a window as X reports them.
std::optional<std::pair<int, int>> WindowSize(const std::string& window);

// An X server of its own (Xvfb) for a test that must not share the display:
// one that kills it, or that opens windows beside tests that click.
class PrivateDisplay {
public:
    // Starts Xvfb on a free display number; Started() tells whether it runs.
    explicit PrivateDisplay(const std::filesystem::path& outputFolder);
    // Ends the server and removes what a killed one leaves behind.
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    bool Started() const { return server != nullptr; }
    // ":N", for DISPLAY.
    const std::string& GetName() const { return name; }
    // Ends the server at once, as a crash of the display would.
    void Kill();

private:
    std::unique_ptr<GameProcess> server;
    std::string name;
    int number = -1;
};
