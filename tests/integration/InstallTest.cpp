// An install into a fresh prefix is a game that finds its own content: run from another folder, it reads
// what the install put under share/starwake/, not the source tree it was built from.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ConsoleProcess.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;

// Standard output and exit status of a shell command.
std::pair<std::string, int> Shell(const std::string& command) {
    std::string out;
    int status = -1;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        status = pclose(pipe);
    }
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

TEST(InstallTest, AnInstalledGameFindsItsContentBesideItself) {
    const std::string prefix = testing_support::MakeTempDir("starwake-install");
    const auto [installLog, installed] =
        Shell("'" STARWAKE_CMAKE_COMMAND "' --install '" STARWAKE_BUILD_DIR "' --prefix '" + prefix + "'");
    ASSERT_EQ(installed, 0) << installLog;
    const fs::path share = fs::path(prefix) / "share";
    EXPECT_TRUE(fs::is_regular_file(fs::path(prefix) / "bin" / "starwake"));
    EXPECT_TRUE(fs::is_regular_file(share / "starwake" / "resources" / "Config" / "Config.json"));
    EXPECT_TRUE(fs::is_regular_file(share / "starwake" / "generated" / "Config" / "EnemyList.json"));
    const std::string entry = testing_support::ReadFile(share / "applications" / "starwake.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=starwake\n"), std::string::npos) << entry;

    // From another folder, with a state folder of its own; the check names the folders it read.
    const std::string elsewhere = testing_support::MakeTempDir("starwake-elsewhere");
    const std::string game = "cd '" + elsewhere + "' && '" + prefix + "/bin/starwake' --data-dir '" + elsewhere +
                             "/data' --config-dir '" + elsewhere + "/config' ";
    const auto [checked, status] = Shell(game + "--check-content");
    EXPECT_EQ(status, 0) << checked;
    EXPECT_NE(checked.find("content ok"), std::string::npos) << checked;
    EXPECT_NE(checked.find("from " + prefix + "/share/starwake/resources and " + prefix + "/share/starwake/generated"),
              std::string::npos)
        << checked;

    // --resources still chooses: a damaged copy fails the check, naming the copy's file.
    const fs::path copy = fs::path(elsewhere) / "modded";
    fs::copy(share / "starwake" / "resources", copy, fs::copy_options::recursive);
    testing_support::WriteFile(copy / "Config" / "Config.json", "{ not json");
    const auto [damaged, failed] = Shell(game + "--check-content --resources '" + copy.string() + "'");
    EXPECT_EQ(failed, 1) << damaged;
    EXPECT_NE(damaged.find((copy / "Config" / "Config.json").string()), std::string::npos) << damaged;

    // And the installed game plays.
    const auto [played, playStatus] = Shell("printf 'tap 3\\nquit\\n' | (" + game + "--headless --ntp-server 127.0.0.1:9 2>/dev/null)");
    EXPECT_EQ(playStatus, 0) << played;
    EXPECT_NE(played.find("{\"taps\":3"), std::string::npos) << played;
    fs::remove_all(prefix);
    fs::remove_all(elsewhere);
}
