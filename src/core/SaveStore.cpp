/*
 * Keeps the save on disk with its older copies and finds one that reads. A write moves the
 * numbered copies up, links the current save in as the first, replaces the save and then makes the
 * day's copy from the new text. A load tries the save and then walks the list from Backups,
 * letting the caller's check decide. Because copies may be hard links sharing their bytes with the
 * save, the save has to be replaced as a new file and not changed in place. Nothing here locks.
 */
#include "core/SaveStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "engine/DurableFile.h"
#include "engine/Log.h"

namespace game {

namespace fs = std::filesystem;
namespace durable = engine::durable;

namespace {

constexpr std::string_view dailyTag = ".daily-";

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Days since the epoch of a YYYYMMDD text; false when it is not one.
bool DayNumber(const std::string& yyyymmdd, int64_t& days) {
    // Eight digits are required first, so the stoi calls below cannot throw. A date that is not in
    // the calendar, such as 20230230, fails at ok(); 19700102 gives 1.
    if (yyyymmdd.size() != 8 || !AllDigits(yyyymmdd)) return false;
    using namespace std::chrono;
    const year_month_day date{year(std::stoi(yyyymmdd.substr(0, 4))), month(unsigned(std::stoi(yyyymmdd.substr(4, 2)))),
                              day(unsigned(std::stoi(yyyymmdd.substr(6, 2))))};
    if (!date.ok()) return false;
    days = sys_days(date).time_since_epoch().count();
    return true;
}

// Links from to a new name to (no copy of the bytes); where the file system has no hard links, an atomic
// copy. The target must not exist.
bool LinkOrCopy(const std::string& from, const std::string& to, std::string& error) {
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    // These errors mean that a link cannot be made here, by file system, device or link count, and
    // lead on to the copy. Others, such as an existing target, are reported.
    if (errno != EPERM && errno != EXDEV && errno != ENOTSUP && errno != EMLINK) {
        error = durable::ErrnoText();
        return false;
    }
    std::string text;
    bool notRegular = false;
    return durable::ReadRegularFile(from, SaveStore::MaxFileBytes, "a save", text, error, notRegular) &&
           durable::WriteAtomically(to, text, error);
}

bool IsRegular(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link is not regular and is neither rotated nor
    // taken for a copy.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

SaveStore::SaveStore(std::string folder, Options options)
    : _folder(std::move(folder)), _path(_folder + "/save.json"), _options(options) {}

std::string SaveStore::Today() const {
    if (!_today.empty()) return _today;
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &parts);
    return text;
}

void SaveStore::Rotate() {
    // Without a save there is nothing to keep, so the numbered copies stay where they are; this is
    // also the case for the first write after Load moved a bad save aside.
    if (_options.backups <= 0 || !IsRegular(_path)) return;
    // Oldest first, each rename replacing the next name up: ".N" is dropped by ".N-1" moving onto it.
    for (int n = _options.backups - 1; n >= 1; --n) {
        // A missing number is passed over. With three copies, .2 moves to .3 and then .1 to .2;
        // going upwards instead would overwrite .2 before it had moved.
        if (IsRegular(Numbered(n))) std::rename(Numbered(n).c_str(), Numbered(n + 1).c_str());
    }
    ::unlink(Numbered(1).c_str());
    std::string error;
    // Linking needs the name free, hence the unlink above. A failure is only logged: the new save
    // matters more than this copy.
    if (!LinkOrCopy(_path, Numbered(1), error))
        engine::Log::Warning("Save: cannot keep the previous save as " + Numbered(1) + ": " + error);
}

void SaveStore::KeepDaily() {
    if (_options.dailyDays <= 0) return;
    const std::string today = Today();
    const std::string daily = _path + std::string(dailyTag) + today;
    std::string error;
    // An existing copy is left alone, so later saves of the same day do not replace the first.
    if (!IsRegular(daily) && !LinkOrCopy(_path, daily, error))
        engine::Log::Warning("Save: cannot keep the day's copy " + daily + ": " + error);
    int64_t todayNumber = 0;
    if (!DayNumber(today, todayNumber)) return;
    for (const Backup& backup : Backups()) {
        const size_t at = backup.path.rfind(dailyTag);
        if (at == std::string::npos) continue;
        int64_t day = 0;
        // With 7 days, copies aged 0 to 6 days stay and one aged 7 goes. Numbered copies have no
        // daily tag and were skipped above; a copy dated after today has a negative age and stays.
        if (DayNumber(backup.path.substr(at + dailyTag.size()), day) && todayNumber - day >= _options.dailyDays)
            ::unlink(backup.path.c_str());
    }
}

bool SaveStore::Write(const std::string& text, std::string& error) {
    // Must come before the write, while the path still names the old save. If the write then
    // fails, the old save is both at its own path and at ".1".
    Rotate();
    if (!durable::WriteAtomically(_path, text, error)) return false;
    KeepDaily();
    return true;
}

std::vector<SaveStore::Backup> SaveStore::Backups() const {
    std::vector<std::pair<int64_t, Backup>> found;  // sort key: numbered by n, then daily newest first
    std::error_code ec;
    // The trailing dot keeps save.json itself out of the list.
    const std::string prefix = fs::path(_path).filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(_folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !entry.is_regular_file(ec)) continue;
        const std::string rest = name.substr(prefix.size());
        int64_t key;
        // Six digits at most keep a numbered key below 1,000,000, under every daily key.
        if (rest.size() <= 6 && AllDigits(rest)) {
            key = std::stoll(rest);
        } else if (rest.rfind(dailyTag.substr(1), 0) == 0) {
            int64_t day = 0;
            if (!DayNumber(rest.substr(dailyTag.size() - 1), day)) continue;
            // Later days get smaller keys and so sort first: 20240101 is day 19723 and gets
            // 999,980,277, and the day after gets one less.
            key = 1'000'000'000 - day;
        } else {
            continue;
        }
        Backup b{entry.path().string(), 0, 0};
        struct stat st {};
        // If this fails, the copy is still listed, with time and size 0.
        if (::stat(b.path.c_str(), &st) == 0) {
            b.modifiedUnixSeconds = st.st_mtime;
            b.bytes = size_t(st.st_size);
        }
        found.emplace_back(key, std::move(b));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Backup> backups;
    for (auto& entry : found) backups.push_back(std::move(entry.second));
    return backups;
}

bool SaveStore::ReadCurrent(std::string& text, std::string& error) const {
    struct stat st {};
    if (::lstat(_path.c_str(), &st) != 0) {
        error = "There is no save yet.";
        return false;
    }
    bool notRegular = false;
    std::string why;
    if (!durable::ReadRegularFile(_path, MaxFileBytes, "a save file", text, why, notRegular)) {
        error = "The save " + _path + " " + why + ".";
        return false;
    }
    return true;
}

SaveStore::LoadResult SaveStore::Load(const Check& check) {
    LoadResult result;
    // Reads one file and checks it; empty, or why it does not read.
    auto attempt = [&](const std::string& file, std::string& text, bool& notRegular) -> std::string {
        std::string error;
        if (!durable::ReadRegularFile(file, MaxFileBytes, "a save file", text, error, notRegular)) return error;
        return check(text);
    };

    struct stat st {};
    const bool present = ::lstat(_path.c_str(), &st) == 0;
    if (present) {
        std::string text;
        bool notRegular = false;
        const std::string why = attempt(_path, text, notRegular);
        if (why.empty()) {
            result.text = std::move(text);
            result.source = _path;
            return result;
        }
        std::string aside, error;
        // Only a regular file is moved aside. When it cannot be moved, the save stays at its path
        // and the problem text says why.
        if (!notRegular && S_ISREG(st.st_mode) && durable::MoveAside(_path, "unreadable", aside, error)) {
            result.keptAside = aside;
            result.problems.push_back("The save " + _path + " cannot be read (" + why + "); it was kept as " + aside + ".");
        } else {
            result.problems.push_back("The save " + _path + " cannot be read (" + why + ")" +
                                      (error.empty() ? "" : " and cannot be kept aside (" + error + ")") + ".");
        }
    }
    for (const Backup& backup : Backups()) {
        std::string text;
        bool notRegular = false;
        const std::string why = attempt(backup.path, text, notRegular);
        if (why.empty()) {
            result.text = std::move(text);
            result.source = backup.path;
            result.fromBackup = true;
            // A save that was present but did not read already has its own entry.
            if (!present) result.problems.push_back("The save " + _path + " is missing.");
            return result;
        }
        result.problems.push_back("The backup " + backup.path + " cannot be read either (" + why + ").");
    }
    // Nothing read: the text is empty, and problems tells a new game from a loss.
    return result;
}

}  // namespace game
