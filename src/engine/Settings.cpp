#include "engine/Settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/Log.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;
using Values = std::map<std::string, std::variant<int, float, std::string>>;

// {"ints": {...}, "floats": {...}, "strings": {...}}: the type of every value survives a round trip.
// JSON has no NaN or infinities, so those floats are written as the strings "NaN", "Infinity", "-Infinity".
Values ParseStore(const std::string& text) {
    const Json root = Json::parse(text);
    if (!root.is_object()) throw std::runtime_error("the top level is not an object");
    Values values;
    auto section = [&](const char* name, auto&& read) {
        const auto found = root.find(name);
        if (found == root.end()) return;
        if (!found->is_object()) throw std::runtime_error(std::string("\"") + name + "\" is not an object");
        for (const auto& [key, value] : found->items()) {
            if (!read(value, key))
                throw std::runtime_error(std::string("bad value for ") + name + " key \"" + key + "\"");
        }
    };
    section("ints", [&](const Json& v, const std::string& key) {
        if (!v.is_number_integer()) return false;
        const int64_t n = v.get<int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
        values[key] = int(n);
        return true;
    });
    section("floats", [&](const Json& v, const std::string& key) {
        if (v.is_number()) {
            values[key] = v.get<float>();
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
    Json root = {{"ints", Json::object()}, {"floats", Json::object()}, {"strings", Json::object()}};
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value))
            root["ints"][key] = *i;
        else if (const float* f = std::get_if<float>(&value))
            root["floats"][key] = std::isfinite(*f) ? Json(*f)
                                  : std::isnan(*f)  ? Json("NaN")
                                                    : Json(*f > 0 ? "Infinity" : "-Infinity");
        else
            root["strings"][key] = std::get<std::string>(value);
    }
    return root.dump(2) + "\n";
}

std::string ErrnoText() { return std::strerror(errno); }

// Temporary file in the same folder, written and synced, then renamed over the old file, so that the
// file on disk is always either the old or the new store.
bool WriteAtomically(const std::string& path, const std::string& content, std::string& error) {
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) {
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) {
            error = "cannot create its folder: " + ec.message();
            return false;
        }
    }
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + ErrnoText();
        return false;
    }
    size_t written = 0;
    bool ok = true;
    while (ok && written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else written += size_t(n);
    }
    if (!ok) error = "cannot write " + temporary + ": " + ErrnoText();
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
    // Make the rename itself durable.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace

bool Settings::Load() {
    _values.clear();
    std::ifstream in(_path, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(_path)) return true;  // nothing saved yet
        Log::Error("Settings: cannot open " + _path);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        _values = ParseStore(text.str());
    } catch (const std::exception& e) {
        Log::Error("Settings: " + _path + " is malformed and was not read: " + e.what());
        return false;
    }
    return true;
}

bool Settings::Save() const {
    if (_path.empty()) {
        Log::Error("Settings: no file to save to");
        return false;
    }
    std::string error;
    if (!WriteAtomically(_path, FormatStore(_values), error)) {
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
