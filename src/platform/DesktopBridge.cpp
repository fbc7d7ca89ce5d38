/*
 * Serves the game's platform requests on a desktop by running command-line tools and by answering
 * at once. Scheduling and cancelling both name the unit through UnitName and hand an argument list
 * to Run, which calls the runner under a lock because cancelling may happen on a second thread.
 * Requests with an outcome report it through the base class's callbacks before they return.
 * Analytics go to a local file and do not touch the runner.
 */
#include "platform/DesktopBridge.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>

#include "engine/Log.h"

extern char** environ;

namespace game {

int RunCommand(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    // The pointers refer to argv's own strings, which must stay alive until the spawn returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait with EINTR, so the wait is repeated; any other error gives
    // -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) {
        // posix_spawnp reports a missing program as exit status 127 of the child on some systems.
        return WEXITSTATUS(status);
    }
    // A child ended by a signal has no exit status, so it counts like one that did not start.
    return -1;
}

DesktopBridge::DesktopBridge(Options options) : _options(std::move(options)) {
    // Filled in here so that Run can call the runner without testing it.
    if (!_options.runner) _options.runner = RunCommand;
}

DesktopBridge::~DesktopBridge() {
    // The thread works on this object's members, and destroying a std::thread that is still
    // joinable would end the program.
    if (_cancelling.joinable()) _cancelling.join();
}

int DesktopBridge::Run(const std::vector<std::string>& argv) {
    // Held until the command has ended, so commands from two threads run one at a time.
    std::lock_guard lock(_runLock);
    return _options.runner(argv);
}

DesktopBridge::Runner DesktopBridge::LoggingRunner() {
    return [](const std::vector<std::string>& argv) {
        std::string line;
        for (const std::string& a : argv) line += (line.empty() ? "" : " ") + a;
        engine::Log::Info("Notifications are not scheduled in this run: " + line);
        // Zero counts as success, so SetAlarmNotification gives no warning in such a run.
        return 0;
    };
}

std::string DesktopBridge::UnitName(AlarmType type) { return "starwake-alarm-" + std::string(AlarmTypeName(type)); }

std::vector<std::string> DesktopBridge::AlarmCommand(AlarmType type, const std::string& title, const std::string& message,
                                                     int64_t seconds) const {
    // A timer cannot be due in the past: one already due fires a second from now.
    const int64_t delay = seconds < 1 ? 1 : seconds;
    // With seconds at 0 the timer option reads --on-active=1s, with 3600 it reads
    // --on-active=3600s. The "--" makes notify-send take a title that begins with a dash as text,
    // not as an option.
    return {_options.systemdRun,
            "--user",
            "--quiet",
            "--collect",
            "--unit=" + UnitName(type),
            "--on-active=" + std::to_string(delay) + "s",
            "--timer-property=AccuracySec=1s",
            _options.notifySend,
            "--app-name=" + _options.applicationName,
            "--",
            title,
            message};
}

void DesktopBridge::ShowVideoReward() {
    engine::Log::Info("Reward debug");
    VideoRewardResult("true");
}

void DesktopBridge::SetAlarmNotification(AlarmType type, const std::string& title, const std::string& message,
                                         int64_t seconds) {
    engine::Log::Info("SetAlarmOrvix " + std::string(AlarmTypeName(type)) + " " + std::to_string(seconds));
    // A new notification of a kind replaces the pending one of that kind.
    Run({_options.systemctl, "--user", "stop", UnitName(type) + ".timer"});
    // The status of the stop is ignored, since there may be no pending timer to stop; this one
    // alone decides on the warning.
    const int status = Run(AlarmCommand(type, title, message, seconds));
    if (status != 0 && !_warned) {
        _warned = true;
        engine::Log::Warning("Notifications: the session's service manager did not take the " +
                             std::string(AlarmTypeName(type)) + " notification (" + _options.systemdRun +
                             (status < 0 ? " cannot be started" : " ended with status " + std::to_string(status)) +
                             "); the game goes on without notifications");
    }
}

void DesktopBridge::CancelAlarms() {
    for (int i = 0; i < AlarmTypeCount; ++i)
        Run({_options.systemctl, "--user", "stop", UnitName(AlarmType(i)) + ".timer"});
}

void DesktopBridge::CancelAlarmsInBackground() {
    // Assigning to a std::thread that is still joinable would end the program, so a second call
    // first waits for the earlier one.
    if (_cancelling.joinable()) _cancelling.join();
    _cancelling = std::thread([this] { CancelAlarms(); });
}

void DesktopBridge::RequestPermission() {
    engine::Log::Info("RequestPermissionOrvix");
    RequestPermissionResult("true");
}

void DesktopBridge::RevokeConsent() {
    engine::Log::Info("RevokeConsent: the desktop edition collects nothing to withdraw consent from");
}

void DesktopBridge::EnviarPantalla(const std::string& pantalla) {
    if (_options.analyticsFile.empty()) return;
    std::ofstream out(_options.analyticsFile, std::ios::app);
    if (!out) return;
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // The time is taken as UTC to match the Z that ends the stamp.
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
    // One event a line; a name is the game's own text, but a line break in one would start a false line.
    std::string name = pantalla;
    for (char& c : name)
        if (c == '\n' || c == '\r') c = ' ';
    out << stamp << ' ' << name << '\n';
}

}  // namespace game
