#include "engine/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/Log.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Objects as sorted maps: a look-up or insertion by key is logarithmic, so a file of many keys reads
// and writes in n log n (an insertion-ordered object searches its keys one by one).
using Json = nlohmann::json;
using Values = std::map<std::string, std::variant<int, float, std::string>>;

// {"ints": {...}, "floats": {...}, "strings": {...}}: the type of every value survives a round trip.
// JSON has no NaN or infinities, so those floats are written as the strings "NaN", "Infinity", "-Infinity".
Values ParseStore(const std::string& text) {
    const Json root = Json::parse(text);
    if (!root.is_object()) throw std::runtime_error("the top level is not an object");
    for (const auto& [name, section] : root.items()) {
        if (name != "ints" && name != "floats" && name != "strings")
            throw std::runtime_error("\"" + name + "\" is not one of \"ints\", \"floats\", \"strings\"");
    }
    Values values;
    auto section = [&](const char* name, auto&& read) {
        const auto found = root.find(name);
        if (found == root.end()) return;
        if (!found->is_object()) throw std::runtime_error(std::string("\"") + name + "\" is not an object");
        for (const auto& [key, value] : found->items()) {
            if (!read(value, key))
                throw std::runtime_error(std::string("bad value for ") + name + " key \"" + key + "\": " + value.dump());
        }
    };
    section("ints", [&](const Json& v, const std::string& key) {
        if (!v.is_number_integer()) return false;
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())) return false;
        const int64_t n = v.get<int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
        values[key] = int(n);
        return true;
    });
    section("floats", [&](const Json& v, const std::string& key) {
        if (v.is_number()) {
            const double d = v.get<double>();
            if (std::fabs(d) > double(FLT_MAX)) return false;  // no float holds it
            values[key] = float(d);
        } else if (v == "NaN" || v == "Infinity" || v == "-Infinity") {
            values[key] = v == "NaN" ? std::numeric_limits<float>::quiet_NaN()
                                     : (v == "Infinity" ? 1 : -1) * std::numeric_limits<float>::infinity();
        } else {
            return false;
        }
        return true;
    });
    section("strings", [&](const Json& v, const std::string& key) {
        if (!v.is_string()) return false;
        values[key] = v.get<std::string>();
        return true;
    });
    return values;
}

std::string FormatStore(const Values& values) {
    Json ints = Json::object(), floats = Json::object(), strings = Json::object();
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value))
            ints[key] = *i;
        else if (const float* f = std::get_if<float>(&value))
            floats[key] = std::isfinite(*f) ? Json(*f) : std::isnan(*f) ? Json("NaN") : Json(*f > 0 ? "Infinity" : "-Infinity");
        else
            strings[key] = std::get<std::string>(value);
    }
    Json root = Json::object();
    root["ints"] = std::move(ints);
    root["floats"] = std::move(floats);
    root["strings"] = std::move(strings);
    return root.dump(2) + "\n";
}

std::string ErrnoText(int error = errno) { return std::strerror(error); }

std::string FolderOf(const std::string& file) {
    const fs::path parent = fs::path(file).parent_path();
    return parent.empty() ? "." : parent.string();
}

void SyncFolder(const std::string& file) {
    const int dirFd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

// Follows symbolic links from path to the file they finally name, which may not exist yet (a link made
// before the first save). Whatever stops the walk (no such file, no permission) is for the caller's
// own look at the result to report.
bool ResolveLinks(const std::string& path, std::string& target, std::string& error) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            // The folders on the way are resolved too (a link's ".." is taken in the folder the link
            // sits in), so messages and the kept-aside name show the file's real place.
            std::error_code ec;
            const fs::path real = fs::weakly_canonical(current, ec);
            target = ec ? current.string() : real.string();
            return true;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            error = "cannot follow the link " + current.string() + ": " + ec.message();
            return false;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = "too many symbolic links from " + path;
    return false;
}

std::string KindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// Moves file to "<file>.unreadable-<date>-<time>" (with "-2", "-3", ... when taken), never replacing
// anything already there.
bool MoveAside(const std::string& file, std::string& aside, std::string& error) {
    const std::string base = file + ".unreadable-" + TimeStamp();
    for (int n = 1; n <= 100; ++n) {
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            aside = candidate;
            SyncFolder(file);
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without a no-replace rename: a hard link cannot replace anything either.
            if (::link(file.c_str(), candidate.c_str()) == 0) {
                ::unlink(file.c_str());
                aside = candidate;
                SyncFolder(file);
                return true;
            }
            if (errno == EEXIST) continue;
        }
        error = ErrnoText();
        return false;
    }
    error = "every name for it is taken";
    return false;
}

bool WriteAll(int fd, const std::string& content) {
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += size_t(n);
    }
    return true;
}

// A temporary file in the target's folder, written and synced, then renamed over the target and the
// folder synced, so that the file on disk is always either the old or the new store.
bool WriteAtomically(const std::string& path, const std::string& content, std::string& error) {
    struct stat existing {};
    const bool exists = ::lstat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        error = path + " is " + KindName(existing.st_mode) + ", which is not replaced";
        return false;
    }
    const fs::path target(path);
    if (target.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            error = "cannot create its folder: " + ec.message();
            return false;
        }
    }
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a temporary file beside " + path + ": " + ErrnoText();
        return false;
    }
    bool ok = true;
    // The new file keeps the old one's permissions.
    if (::fchmod(fd, exists ? (existing.st_mode & 07777) : 0644) != 0) {
        error = "cannot set the permissions of " + temporary + ": " + ErrnoText();
        ok = false;
    }
    if (ok && !WriteAll(fd, content)) {
        error = "cannot write " + temporary + ": " + ErrnoText();
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        error = "cannot flush " + temporary + ": " + ErrnoText();
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = "cannot close " + temporary + ": " + ErrnoText();
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace the file: " + ErrnoText();
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(path);
    return true;
}

// The whole file, opened without blocking (whatever it turned into since it was looked at).
bool ReadRegularFile(const std::string& file, std::string& text, std::string& error, bool& notRegular) {
    notRegular = false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot be read: " + ErrnoText();
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        notRegular = true;
        error = "is " + KindName(st.st_mode) + ", not a settings file";
        ::close(fd);
        return false;
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot be read: " + ErrnoText();
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        if (text.size() > Settings::MaxFileBytes) {
            error = "is larger than " + std::to_string(Settings::MaxFileBytes >> 20) + " MiB";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace

void Settings::Refuse(const std::string& file, const std::string& reason, bool keepAside) {
    _values.clear();
    std::string what = "The settings file " + file + " " + reason + ".";
    std::string aside, error;
    if (keepAside && MoveAside(file, aside, error)) {
        _keptAside = aside;
        what += " It was kept as " + aside + "; the settings start from their defaults.";
    } else {
        _saveRefused = true;
        what += keepAside ? " It could not be kept aside (" + error + "), so the settings start from their defaults and are not saved in this run."
                          : " It was left as it is; the settings start from their defaults and are not saved in this run.";
    }
    _problem = what;
    Log::Warning("Settings: " + what);
}

bool Settings::Load() {
    _values.clear();
    _problem.clear();
    _keptAside.clear();
    _saveRefused = false;
    _refusalLogged = false;
    if (_path.empty()) return true;

    std::string file, error;
    if (!ResolveLinks(_path, file, error)) {
        Refuse(_path, "cannot be found: " + error, false);
        return false;
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;  // nothing saved yet
        Refuse(file, "cannot be looked at (" + ErrnoText() + ")", false);
        return false;
    }
    // A FIFO would block the start, a device could be anything: only a regular file is read.
    if (!S_ISREG(st.st_mode)) {
        Refuse(file, "is " + KindName(st.st_mode) + ", not a settings file", false);
        return false;
    }
    if (size_t(st.st_size) > MaxFileBytes) {
        Refuse(file, "is larger than " + std::to_string(MaxFileBytes >> 20) + " MiB", true);
        return false;
    }
    std::string text;
    bool notRegular = false;
    if (!ReadRegularFile(file, text, error, notRegular)) {
        Refuse(file, error, !notRegular);
        return false;
    }
    try {
        _values = ParseStore(text);
    } catch (const std::exception& e) {
        // The JSON library opens its messages with its own error code ("[json.exception.parse_error.101] "),
        // which tells a player nothing.
        std::string why = e.what();
        if (why.rfind("[json.exception.", 0) == 0 && why.find("] ") != std::string::npos) why.erase(0, why.find("] ") + 2);
        Refuse(file, "cannot be read as settings (" + why + ")", true);
        return false;
    }
    return true;
}

bool Settings::Save() const {
    if (_path.empty()) {
        Log::Error("Settings: no file to save to");
        return false;
    }
    if (_saveRefused) {
        if (!_refusalLogged) Log::Warning("Settings: not saved in this run: " + _problem);
        _refusalLogged = true;
        return false;
    }
    std::string file, error;
    if (!ResolveLinks(_path, file, error) || !WriteAtomically(file, FormatStore(_values), error)) {
        Log::Error("Settings: cannot save " + _path + ": " + error);
        return false;
    }
    return true;
}

int Settings::GetInt(const std::string& key, int defaultValue) const {
    const auto found = _values.find(key);
    if (found == _values.end()) return defaultValue;
    const int* value = std::get_if<int>(&found->second);
    return value ? *value : defaultValue;
}

float Settings::GetFloat(const std::string& key, float defaultValue) const {
    const auto found = _values.find(key);
    if (found == _values.end()) return defaultValue;
    const float* value = std::get_if<float>(&found->second);
    return value ? *value : defaultValue;
}

std::string Settings::GetString(const std::string& key, const std::string& defaultValue) const {
    const auto found = _values.find(key);
    if (found == _values.end()) return defaultValue;
    const std::string* value = std::get_if<std::string>(&found->second);
    return value ? *value : defaultValue;
}

void Settings::SetInt(const std::string& key, int value) { _values[key] = value; }
void Settings::SetFloat(const std::string& key, float value) { _values[key] = value; }
void Settings::SetString(const std::string& key, const std::string& value) { _values[key] = value; }
bool Settings::HasKey(const std::string& key) const { return _values.count(key) != 0; }
void Settings::DeleteKey(const std::string& key) { _values.erase(key); }

Settings& Settings::Shared() {
    static Settings shared;
    return shared;
}

}  // namespace engine
