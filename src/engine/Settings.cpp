/*
 * Turns the settings store into JSON text and back, and decides what becomes of a file that cannot
 * be used. Load resolves links, checks the kind and size of the file, reads it and hands the text
 * to ParseStore, whose result replaces the values in memory. Each failure on that path goes
 * through Refuse, which empties the store and either has the file moved aside or sets the flag
 * that makes Save decline. Save formats the values in memory and writes them atomically. The
 * getters and setters touch memory only, so a change reaches the disk at the next successful Save.
 */
#include "engine/Settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/DurableFile.h"
#include "engine/Log.h"

namespace engine {

namespace {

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
    // The sections are read in the order ints, floats, strings into one map, so a key present in
    // two of them keeps the later one's value: "a" in both ints and strings ends up a string.
    Values values;
    // A section that is absent is simply skipped. One value that its reader turns down rejects the
    // whole file, so a partly read store never reaches the caller.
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
        // This has to come before the conversion to int64_t: 18446744073709551615 would turn into
        // -1 there and pass the range check below.
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())) return false;
        const int64_t n = v.get<int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
        values[key] = int(n);
        return true;
    });
    section("floats", [&](const Json& v, const std::string& key) {
        if (v.is_number()) {
            const double d = v.get<double>();
            // Checked while still a double, because narrowing an out-of-range value to float is
            // undefined: 1e39 is refused here. Whole numbers are welcome in this section, so 3 is
            // read as 3.0f.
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
    // Made as objects, not left as null, so that a type without values is written as {};
    // ParseStore refuses a section that is null.
    Json ints = Json::object(), floats = Json::object(), strings = Json::object();
    for (const auto& [key, value] : values) {
        // The order of the tests follows the variant's types, so the last branch can only meet a
        // string. A non-finite float needs its string form because the library would write it as
        // null, which ParseStore rejects.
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

}  // namespace

// Leaves the store empty, with either the file moved out of the way or saving refused. Without one
// of the two, the next Save would replace the player's file with defaults.
void Settings::Refuse(const std::string& file, const std::string& reason, bool keepAside) {
    _values.clear();
    std::string what = "The settings file " + file + " " + reason + ".";
    std::string aside, error;
    // When keepAside is false, the move is not attempted and the branch below refuses saving, just
    // as it does after a failed move.
    if (keepAside && durable::MoveAside(file, "unreadable", aside, error)) {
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
    // Everything an earlier Load left behind is cleared first, so a second Load can lift a refusal
    // and the warning in Save may be logged again.
    _values.clear();
    _problem.clear();
    _keptAside.clear();
    _saveRefused = false;
    _refusalLogged = false;
    if (_path.empty()) return true;

    std::string file, error;
    // From here on the resolved name is used, so moving the file aside concerns the link's target
    // and not the link.
    if (!durable::ResolveLinks(_path, file, error)) {
        Refuse(_path, "cannot be found: " + error, false);
        return false;
    }
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;  // nothing saved yet
        Refuse(file, "cannot be looked at (" + durable::ErrnoText() + ")", false);
        return false;
    }
    // A FIFO would block the start, a device could be anything: only a regular file is read.
    if (!S_ISREG(st.st_mode)) {
        Refuse(file, "is " + durable::KindName(st.st_mode) + ", not a settings file", false);
        return false;
    }
    // An oversized file is turned away before any of it is read. The read below gets the same
    // limit, since the file can change after the stat.
    if (size_t(st.st_size) > MaxFileBytes) {
        Refuse(file, "is larger than " + durable::SizeText(MaxFileBytes), true);
        return false;
    }
    std::string text;
    bool notRegular = false;
    if (!durable::ReadRegularFile(file, MaxFileBytes, "a settings file", text, error, notRegular)) {
        // Only a regular file is moved aside; when the read finds something else under the name,
        // it stays put and saving is refused.
        Refuse(file, error, !notRegular);
        return false;
    }
    try {
        // ParseStore returns a complete map or throws, so the assignment never leaves half a file
        // in the store.
        _values = ParseStore(text);
    } catch (const std::exception& e) {
        // The JSON library opens its messages with its own error code ("[json.exception.parse_error.101] "),
        // which tells a player nothing.
        std::string why = e.what();
        // "[json.exception.parse_error.101] parse error" becomes "parse error"; messages thrown by
        // ParseStore itself lack the prefix and stay whole.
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
        // A game may save often, so the refusal is logged once per Load, while every call still
        // returns false.
        if (!_refusalLogged) Log::Warning("Settings: not saved in this run: " + _problem);
        _refusalLogged = true;
        return false;
    }
    std::string file, error;
    // The write is skipped when the links cannot be resolved, so error holds the message of the
    // step that failed.
    if (!durable::ResolveLinks(_path, file, error) || !durable::WriteAtomically(file, FormatStore(_values), error)) {
        Log::Error("Settings: cannot save " + _path + ": " + error);
        return false;
    }
    return true;
}

// The getters never convert: a key holding another type gives the default, even though HasKey is
// true for it.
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

// A setter replaces the type along with the value, so SetFloat on an integer key moves it to
// "floats" at the next Save.
void Settings::SetInt(const std::string& key, int value) { _values[key] = value; }
void Settings::SetFloat(const std::string& key, float value) { _values[key] = value; }
void Settings::SetString(const std::string& key, const std::string& value) { _values[key] = value; }
bool Settings::HasKey(const std::string& key) const { return _values.count(key) != 0; }
void Settings::DeleteKey(const std::string& key) { _values.erase(key); }

Settings& Settings::Shared() {
    // Built on first use with an empty path; until one is assigned, Load succeeds with an empty
    // store and Save fails.
    static Settings shared;
    return shared;
}

}  // namespace engine
