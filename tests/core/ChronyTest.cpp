// The client against a real time server: a private chronyd on a loopback port that serves this machine's
// clock. It never touches the system clock (-x) and listens only on an unprivileged loopback port with
// its command port off, so it does not collide with a system daemon.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/NtpClient.h"
#include "engine/DateTime.h"
#include "support/Files.h"
#include "support/SntpResponder.h"

// POSIX leaves the declaration of environ to the program; it is passed on so that chronyd inherits
// the environment of the test.
extern char** environ;

namespace game {
namespace {

namespace fs = std::filesystem;

constexpr const char* ChronydPath = "/usr/sbin/chronyd";
// Ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

// Owns a chronyd child process and its scratch folder. The constructor writes the configuration
// and starts the daemon; the destructor stops and reaps it and then deletes the folder. A finished
// constructor only means that the process was started, not that it answers yet, so the caller has
// to poll.
class Chronyd {
public:
    explicit Chronyd(uint16_t port) {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/starwake-chrony-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
        _folder = pattern;
        fs::path config = _folder / "chrony.conf";
        // The local stratum line lets chronyd serve its own clock without any upstream source. The
        // stream closes at the end of the statement, so the file is complete before the daemon
        // starts.
        std::ofstream(config) << "port " << port << "\n"
                              << "bindaddress 127.0.0.1\n"
                              << "allow 127.0.0.1\n"
                              << "local stratum 8\n"
                              << "cmdport 0\n"
                              << "bindcmdaddress /\n"
                              << "pidfile " << (_folder / "chronyd.pid").string() << "\n"
                              << "driftfile " << (_folder / "chronyd.drift").string() << "\n";
        // As root chronyd would switch to its own user, which cannot write in our folder.
        const passwd* user = getpwuid(geteuid());
        // getpwuid gives null for a user ID without a passwd entry.
        std::string userName = user ? user->pw_name : "root";
        std::string logPath = (_folder / "chronyd.log").string();
        std::string configPath = config.string();

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // Order matters: standard error is duplicated from standard output, so the log file has to
        // be open there first.
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
        // With -n the daemon stays in the foreground, so _pid is chronyd itself and not a parent
        // that exits at once; -d sends its messages to standard error and so into the log.
        std::vector<std::string> args = {ChronydPath, "-x", "-n", "-d", "-u", userName, "-f", configPath};
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which must stay unchanged until the spawn;
        // the null after them ends the list.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int spawned = posix_spawn(&_pid, ChronydPath, &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        // posix_spawn returns the error number instead of setting errno.
        if (spawned != 0) {
            _pid = -1;
            throw std::runtime_error(std::string("cannot start chronyd: ") + std::strerror(spawned));
        }
    }

    ~Chronyd() {
        if (_pid > 0 && Running()) {
            kill(_pid, SIGTERM);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (Running() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (Running()) {
                // SIGKILL cannot be ignored, so the blocking wait after it ends and leaves no
                // zombie.
                kill(_pid, SIGKILL);
                waitpid(_pid, nullptr, 0);
            }
        }
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    // Asking also reaps: waitpid gives 0 while the child runs and its ID once it has ended. From
    // then on the system may reuse the ID, so _exited stops further waits and signals to it.
    bool Running() {
        if (_exited) return false;
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) _exited = true;
        return !_exited;
    }

    std::string Log() const { return testing_support::ReadFile(_folder / "chronyd.log"); }

private:
    fs::path _folder;
    pid_t _pid = -1;
    bool _exited = false;
};

TEST(ChronyTest, NetworkTimeFromARealServerMatchesTheMachinesClock) {
    if (access(ChronydPath, X_OK) != 0)
        GTEST_SKIP() << ChronydPath << " is missing: install the chrony package to run this test";

    const uint16_t port = test::SntpResponder::ClosedPort();
    const std::string server = "127.0.0.1:" + std::to_string(port);
    Chronyd chronyd(port);

    // chronyd needs a moment to bind; until then the port is closed and each query fails at once.
    NtpClient::Result result;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Also ends when chronyd dies, so a bad start fails at once with its log instead of after ten
    // seconds.
    while (std::chrono::steady_clock::now() < deadline && chronyd.Running()) {
        result = NtpClient::Query(server, 500);
        if (result.success) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(result.success) << "last error: " << result.error << "\nchronyd log:\n" << chronyd.Log();

    // A tick is 100 ns, so one second is 1,000,000,000 / 100 = 10,000,000 ticks.
    auto unixTicks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count() /
                     100;
    engine::DateTime machine(UnixEpochTicks + unixTicks, engine::DateTimeKind::Utc);
    EXPECT_EQ(result.time.Kind(), engine::DateTimeKind::Local);
    // The answer is in local time; without the conversion the time zone would count as clock
    // error.
    double offset = (result.time.ToUniversalTime() - machine).TotalSeconds();
    EXPECT_LT(std::abs(offset), 5.0) << "network " << result.time.ToIso8601() << ", machine " << machine.ToIso8601();
}

}  // namespace
}  // namespace game
