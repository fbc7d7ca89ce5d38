/*
 * Gives the services' tests a folder and a log capture that last as long as their objects, and
 * encodes records with the tests' own pass phrase.
 */
#include "ServicesTestSupport.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/Log.h"
#include "support/ConsoleProcess.h"

namespace services_test {

TempFolder::TempFolder() : _path(testing_support::MakeTempDir("starwake-services")) {}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Owner rights come back first, since a test may have removed them and deletion would fail;
    // the error code keeps the destructor from throwing.
    std::filesystem::permissions(_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(_path, ec);
}

LogCapture::LogCapture() {
    // The listener holds this, so the destructor must unset it.
    engine::Log::SetListener([this](engine::LogLevel level, std::string_view text) {
        if (level != engine::LogLevel::Info) _lines.emplace_back(text);
    });
}

LogCapture::~LogCapture() { engine::Log::SetListener({}); }

bool LogCapture::Mentions(const std::vector<std::string>& texts) const {
    for (const std::string& line : _lines) {
        bool all = true;
        for (const std::string& t : texts) all = all && line.find(t) != std::string::npos;
        if (all) return true;
    }
    return false;
}

std::vector<uint8_t> EnvelopeBytes(const game::SaveData& record) {
    return game::savefile::GetBytes(game::savefile::EncodeEnvelope(record, PassPhrase));
}

}  // namespace services_test
