#pragma once
// The native bridge on a desktop session.
//   - Advertisements: the desktop edition shows none. A rewarded video is answered at once as watched
//     (the reward flows run unchanged); an interstitial does nothing; a video is always "available".
//   - Local notifications: a transient user timer of the session's service manager
//     (`systemd-run --user --on-active=...`) that posts a desktop notification (`notify-send`) at the due
//     time, one per kind, named "starwake-alarm-<kind>" so that the next start withdraws the pending ones
//     (`systemctl --user stop`). The title and message are passed as arguments, never through a shell.
//     Where the session has no such service the failure is logged once and the game carries on.
//   - Permission: nothing to ask on the desktop (granted). Revoking consent only logs.
//   - Analytics: each event is appended to a local file, never sent anywhere.
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/NativeBridge.h"

namespace game {

class DesktopBridge : public NativeBridge {
public:
    // Runs a command (argv[0] looked up in PATH) and returns its exit status, or -1 when it cannot be
    // started. Tests give a recording one; by default the command really runs.
    using Runner = std::function<int(const std::vector<std::string>& argv)>;

    struct Options {
        std::string analyticsFile;              // empty: analytics are dropped
        std::string systemdRun = "systemd-run";  // the commands, replaceable by fakes in tests
        std::string systemctl = "systemctl";
        std::string notifySend = "notify-send";
        std::string applicationName = "Starwake";
        Runner runner;                          // empty: spawn the command and wait for it
    };

    explicit DesktopBridge(Options options);
    ~DesktopBridge() override;  // waits for the cancellations started at creation

    void ShowInterstitial() override {}
    void ShowVideoReward() override;
    bool RewardVideoAvailable() override { return true; }
    void SetAlarmNotification(AlarmType type, const std::string& title, const std::string& message,
                              int64_t seconds) override;
    void CancelAlarms() override;
    // Withdraws the pending notifications on a thread of its own, so the start does not wait for the
    // service manager; the destructor waits for it.
    void CancelAlarmsInBackground();
    bool CheckPermission() override { return true; }
    void RequestPermission() override;
    void RevokeConsent() override;
    void EnviarPantalla(const std::string& pantalla) override;

    // A runner that only writes each command to the log: for the runs that are not a player's session
    // (headless, the console, the tests), which must leave nothing behind in the user's session.
    static Runner LoggingRunner();

    static std::string UnitName(AlarmType type);
    // The whole command that schedules the notification (for the log and the tests).
    std::vector<std::string> AlarmCommand(AlarmType type, const std::string& title, const std::string& message,
                                          int64_t seconds) const;

private:
    int Run(const std::vector<std::string>& argv);

    Options _options;
    std::mutex _runLock;       // the runner may be called from the cancelling thread
    bool _warned = false;      // the missing service manager is said once
    std::thread _cancelling;
};

// Spawns argv (argv[0] looked up in PATH) with standard input, output and error on /dev/null, waits for
// it and returns its exit status; -1 when it cannot be started.
int RunCommand(const std::vector<std::string>& argv);

}  // namespace game
