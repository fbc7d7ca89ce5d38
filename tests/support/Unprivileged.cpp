/*
 * Runs a function in a forked child that gives up root first, and brings its string back through a
 * pipe. The parent reads to the end, collects the child and tells apart a death by signal, a skip
 * reason marked by a leading byte 1, and the body's own answer.
 */
#include "support/Unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace testing_support {

std::string RunUnprivileged(const std::function<std::string()>& body, std::string& skip) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(channel[0]);
        std::string result;
        // The user is changed last, since giving up root also gives up the right to change groups.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            result = std::string("\x01") + "cannot become an unprivileged user: " + std::strerror(errno);
        } else {
            try {
                result = body();
            } catch (const std::exception& e) {
                result = std::string("threw: ") + e.what();
            }
        }
        size_t written = 0;
        while (written < result.size()) {
            const ssize_t n = ::write(channel[1], result.data() + written, result.size() - written);
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    // Read before waitpid: a child with more output than the pipe holds would block in write while
    // the parent waited for it to end.
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "the child ended by signal " + std::to_string(WTERMSIG(status));
    if (!result.empty() && result[0] == '\x01') {
        skip = result.substr(1);
        return {};
    }
    return result;
}

}  // namespace testing_support
