#pragma once
// What the game services' tests share: a temporary folder, the log's warnings, a save envelope.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/SaveData.h"
#include "support/Unprivileged.h"

namespace services_test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Collects the warnings and errors logged while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& Lines() const { return _lines; }
    // Some line mentions every one of the texts.
    bool Mentions(const std::vector<std::string>& texts) const;

private:
    std::vector<std::string> _lines;
};

// The cloud bytes of a record, as the game makes them.
std::vector<uint8_t> EnvelopeBytes(const game::SaveData& record);
constexpr std::string_view PassPhrase = "Test-Phrase";

using testing_support::RunUnprivileged;

}  // namespace services_test
