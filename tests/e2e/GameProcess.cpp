/*
 * Starts a program as a child process with posix_spawn, a merged environment and its standard
 * output and error sent to files, then lets tests poll, signal and reap it; every wait here polls
 * with a 50 ms nap against a steady-clock deadline. The xdotool helpers run the tool through
 * popen, retry failed calls, and turn its text answers into window ids, counts and sizes.
 * PrivateDisplay starts Xvfb through GameProcess and keeps it only once the display's lock file
 * names that server's pid. The `ended` flag, set when waitpid reaps the child, keeps later signals
 * and the destructor's kill away from a reaped pid.
 */
#include "e2e/GameProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/TempGameFolder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The seconds are truncated to whole milliseconds, so 0.5 gives 500 ms; 0.0 gives now, so a
// polling loop checks once and gives up.
Clock::time_point Deadline(double seconds) {
    return Clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0));
}

void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

// Only trailing newlines and spaces go, so the newline xdotool ends its answer with does not spoil
// exact comparisons.
std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

GameProcess::GameProcess(const std::filesystem::path& executable,
                         const std::map<std::string, std::string>& environment,
                         const std::filesystem::path& outputFolder, const std::vector<std::string>& arguments)
    : errorPath(outputFolder / "stderr.txt"), outputPath(outputFolder / "stdout.txt") {
    // The inherited environment goes into a sorted map; entries without '=' are dropped.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const size_t equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : environment) {
        // An empty value unsets rather than sets, so a variable cannot be passed as empty: DISPLAY
        // "" removes DISPLAY.
        if (value.empty())
            variables.erase(name);
        else
            variables[name] = value;
    }
    // envp points into these strings' buffers, so `texts` must stay alive and unchanged until
    // posix_spawn returns; `words` is a copy for the same reason, since argv needs writable
    // pointers.
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables) texts.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : texts) envp.push_back(text.data());
    envp.push_back(nullptr);

    const std::string outPath = outputPath.string();
    const std::string errPath = errorPath.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are truncated in the child, so two processes given the same output folder write
    // over the same two files.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Started from elsewhere: the game must find its folder by itself.
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    std::string program = executable.string();
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = {program.data()};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // On failure pid becomes -1, so Started() is false and every other member does nothing.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

GameProcess::~GameProcess() {
    // An unreaped child is killed and then waited for, blocking, so it does not stay a zombie.
    if (pid <= 0 || ended) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::optional<int> GameProcess::WaitForExit(double seconds) {
    if (pid <= 0) return std::nullopt;
    const auto deadline = Deadline(seconds);
    while (true) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs; a negative answer means it cannot be
        // waited for, and the loop gives up at once.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
            // Death by a signal gives nothing, yet `ended` is already set, so the pid is never
            // signalled again.
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return std::nullopt;
        }
        if (done < 0 || Clock::now() > deadline) return std::nullopt;
        Nap();
    }
}

// If the wait times out the child keeps running; the destructor kills it later.
std::optional<int> GameProcess::Stop(double seconds) {
    if (pid <= 0 || ended) return std::nullopt;
    kill(pid, SIGTERM);
    return WaitForExit(seconds);
}

std::string GameProcess::ReadStandardError() const { return TempGameFolder::ReadFile(errorPath); }

std::string GameProcess::ReadStandardOutput() const { return TempGameFolder::ReadFile(outputPath); }

void GameProcess::Signal(int number) const {
    if (pid > 0 && !ended) kill(pid, number);
}

void CopyGameFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

bool WaitForFileText(const std::filesystem::path& path, const std::string& text, double seconds) {
    const auto deadline = Deadline(seconds);
    // The whole file is read again on every round, and it is checked before the deadline, so text
    // already there answers true even with zero seconds.
    while (TempGameFolder::ReadFile(path).find(text) == std::string::npos) {
        if (Clock::now() > deadline) return false;
        Nap();
    }
    return true;
}

std::optional<std::string> Xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments + " 2>/dev/null";
    // Four attempts at most; a nonzero exit naps before the next try, while a popen failure
    // retries at once, and a failed attempt's output is thrown away.
    for (int attempt = 0; attempt < 4; ++attempt) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) continue;
        std::string output;
        char buffer[256];
        while (size_t read = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, read);
        if (pclose(pipe) == 0) return Trim(output);
        Nap();
    }
    return std::nullopt;
}

namespace {

std::optional<std::string> WaitForSearch(const std::string& criteria, double seconds) {
    const auto deadline = Deadline(seconds);
    // xdotool prints one window id per line; only the first is kept, and an empty answer counts as
    // not found.
    while (Clock::now() < deadline) {
        if (auto found = Xdotool("search --onlyvisible " + criteria); found && !found->empty())
            return found->substr(0, found->find('\n'));
        Nap();
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> WaitForWindowOf(pid_t pid, double seconds) {
    return WaitForSearch("--pid " + std::to_string(pid), seconds);
}

std::optional<std::string> WaitForWindowNamed(const std::string& title, double seconds) {
    // Searching by name misses titles set only as UTF-8 (the error box's): every window is asked instead.
    const auto deadline = Deadline(seconds);
    while (Clock::now() < deadline) {
        // Each round costs one xdotool call per visible window, and the trimmed name must equal
        // `title` exactly.
        std::istringstream windows(Xdotool("search --onlyvisible --class ''").value_or(""));
        for (std::string window; std::getline(windows, window);)
            if (Xdotool("getwindowname " + window) == title) return window;
        Nap();
    }
    return std::nullopt;
}

int CountWindowsOfClass(const std::string& className) {
    // xdotool answers failure when nothing matches.
    const auto found = Xdotool("search --onlyvisible --classname " + className);
    if (!found || found->empty()) return 0;
    // Trim removed the final newline, so there is one more id than newlines: "12\n34" gives 2.
    int count = 1;
    for (char c : *found) count += c == '\n' ? 1 : 0;
    return count;
}

std::optional<std::pair<int, int>> WindowSize(const std::string& window) {
    const auto text = Xdotool("getwindowgeometry --shell " + window);
    if (!text) return std::nullopt;
    int width = -1, height = -1;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 tests for a prefix: "WIDTH=640" gives 640.
        if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    // Both lines must have been seen, or no size is answered.
    if (width < 0 || height < 0) return std::nullopt;
    return std::make_pair(width, height);
}

namespace {

// The process that holds display `number`, as its lock file names it; 0 when none does.
pid_t DisplayHolder(int number) {
    std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
    long pid = 0;
    // The lock file holds the pid as text; a missing or unreadable file leaves 0.
    lock >> pid;
    return static_cast<pid_t>(pid);
}

}  // namespace

PrivateDisplay::PrivateDisplay(const std::filesystem::path& outputFolder) {
    // Numbers far from the usual ones, spread by process so that parallel tests rarely meet.
    const int first = 200 + static_cast<int>(getpid() % 500);
    for (number = first; number < first + 20; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        // A number with a lock file or a socket is taken already, so no server is started for it.
        if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") || std::filesystem::exists(socket))
            continue;
        auto started = std::make_unique<GameProcess>(
            "/usr/bin/Xvfb", std::map<std::string, std::string>{}, outputFolder,
            std::vector<std::string>{":" + std::to_string(number), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        // Two tests of one process may pick the same number at once: the display is ours only when its
        // lock names our server. Otherwise the other test's server would be killed under our game.
        const auto deadline = Deadline(10.0);
        bool ours = false;
        // Waits up to 10 seconds; WaitForExit(0.0) checks once whether the server has already
        // ended.
        while (started->Started() && Clock::now() < deadline) {
            if (started->WaitForExit(0.0)) break;  // the number was taken after all
            if (std::filesystem::exists(socket) && DisplayHolder(number) == started->GetPid()) {
                ours = true;
                break;
            }
            Nap();
        }
        // When the display is not ours, `started` goes out of scope here, killing that server, and
        // the next number is tried; after 20 misses `server` stays null.
        if (ours) {
            server = std::move(started);
            name = ":" + std::to_string(number);
            return;
        }
    }
}

PrivateDisplay::~PrivateDisplay() {
    if (!server) return;
    server->Signal(SIGTERM);
    // The server gets 5 seconds after SIGTERM; reset() then runs its destructor, which reaps it.
    // The lock and socket are removed even when that fails.
    if (!server->WaitForExit(5.0)) server->Signal(SIGKILL);
    server.reset();
    std::error_code ignored;
    std::filesystem::remove("/tmp/.X" + std::to_string(number) + "-lock", ignored);
    std::filesystem::remove("/tmp/.X11-unix/X" + std::to_string(number), ignored);
}

// The server object is kept, so the destructor still removes the files a killed server leaves.
void PrivateDisplay::Kill() {
    if (!server) return;
    server->Signal(SIGKILL);
    server->WaitForExit(5.0);
}
