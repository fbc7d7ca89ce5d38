#pragma once
// The key-value settings store: integer, float and string values by key, kept in memory and written to
// its file only by an explicit Save. The file is JSON with one object per type,
// {"ints": {...}, "floats": {...}, "strings": {...}}, so every value keeps its type.
//
// The file holds what the player chose, so it is never lost: a file that cannot be read (damaged, of
// another format, unreadable, too large) is moved aside under a name that says so before anything new
// is written, and a path that is not a regular file (a folder, a FIFO, a device) is left alone and not
// written over for the rest of the run. Saves are atomic (a temporary file in the same folder, synced,
// renamed over the old one, the folder synced) and go through a symbolic link to its target, keeping
// the link.
#include <cstddef>
#include <map>
#include <string>
#include <variant>

namespace engine {

class Settings {
public:
    // A settings file larger than this is not read (a real one is a few hundred bytes): kept aside.
    static constexpr size_t MaxFileBytes = 4u << 20;

    Settings() = default;
    explicit Settings(std::string path) : _path(std::move(path)) {}

    // Reads the file; a missing file is an empty store. Returns false when the file was there but was
    // not read: the store is then empty (every value at its default), Problem() says why in a sentence
    // for the player, and a warning is logged. A file that could not be read is moved aside
    // (KeptAsidePath()); when that is impossible, or the path is not a regular file, saving is refused
    // for the rest of the run so that nothing is written over it. Never blocks (a FIFO is not opened for
    // reading) and never throws.
    bool Load();
    bool Save() const;  // false (and a line in the log) when the file cannot be written or saving is refused
    const std::string& Path() const { return _path; }

    // Why the last Load did not read the file and what became of it; empty when it was read or missing.
    const std::string& Problem() const { return _problem; }
    // Where the last Load moved the file it could not read; empty when nothing was moved.
    const std::string& KeptAsidePath() const { return _keptAside; }
    // False after a Load that found something it must not write over.
    bool SavingAllowed() const { return !_saveRefused; }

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
    // The file was there but not read: logs, sets the problem, moves the file aside when asked to.
    void Refuse(const std::string& file, const std::string& reason, bool keepAside);

    std::string _path;
    std::map<std::string, std::variant<int, float, std::string>> _values;
    std::string _problem;
    std::string _keptAside;
    bool _saveRefused = false;
    mutable bool _refusalLogged = false;
};

}  // namespace engine
