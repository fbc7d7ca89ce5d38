#pragma once
// The key-value settings store: integer, float and string values by key, kept in memory and written to
// its file only by an explicit Save (atomically: temporary file, flush, rename). The file is JSON with one
// object per type, {"ints": {...}, "floats": {...}, "strings": {...}}, so every value keeps its type.
#include <map>
#include <string>
#include <variant>

namespace engine {

class Settings {
public:
    Settings() = default;
    explicit Settings(std::string path) : _path(std::move(path)) {}

    // Reads the file; a missing file is an empty store. A malformed file is logged as an error, left on
    // disk untouched, and read as empty. Returns false in that case.
    bool Load();
    bool Save() const;  // false (and an error in the log) when the file cannot be written
    const std::string& Path() const { return _path; }

    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = {}) const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);

    // The store the game uses for the player's preferences; its path is set at start-up.
    static Settings& Shared();

private:
    std::string _path;
    std::map<std::string, std::variant<int, float, std::string>> _values;
};

}  // namespace engine
