#pragma once
// The save file on disk and the copies that make it safe to play on it: every write is atomic, the save
// it replaces becomes "save.json.1" (the older ones move up to ".N", the oldest dropped), and the first
// save of each day is also kept as "save.json.daily-YYYYMMDD" for a week. A save that cannot be read is
// never written over: it is moved aside as "save.json.unreadable-<date>-<time>" and the newest backup
// that reads is used instead.
//
// What "reads" means is the caller's: a check given to Load (decipher and parse the record).
#include <functional>
#include <string>
#include <vector>

namespace game {

class SaveStore {
public:
    static constexpr size_t MaxFileBytes = 16u << 20;  // a real save is a few kilobytes

    struct Options {
        int backups = 10;    // numbered copies kept (0: none)
        int dailyDays = 7;   // days a daily copy is kept (0: none)
    };

    // Returns an empty string when the text is a readable save, else why not (for the log and player).
    using Check = std::function<std::string(const std::string& text)>;

    struct LoadResult {
        std::string text;        // the save to apply; empty for a new game
        std::string source;      // the file it came from; empty for a new game
        std::string keptAside;   // where an unreadable save.json went; empty when none
        std::vector<std::string> problems;  // one sentence per file that did not read, newest first
        bool fromBackup = false;  // save.json was missing or unreadable and a backup read
    };

    struct Backup {
        std::string path;
        int64_t modifiedUnixSeconds = 0;
        size_t bytes = 0;
    };

    SaveStore(std::string folder, Options options);
    SaveStore(std::string folder) : SaveStore(std::move(folder), Options{}) {}

    const std::string& Path() const { return _path; }  // "<folder>/save.json"
    void SetOptions(Options options) { _options = options; }

    // Rotates the backups and writes text atomically. false (and why in error) when nothing new could be
    // written; the previous save is then still in place.
    bool Write(const std::string& text, std::string& error);

    // save.json if it reads; if it is there but does not read, it is moved aside and the backups are tried
    // newest first (numbered, then daily). Missing save.json with no backup: a new game (empty text).
    LoadResult Load(const Check& check);

    // save.json as it is, without looking at backups or moving anything; false and a sentence when it
    // is missing or cannot be read.
    bool ReadCurrent(std::string& text, std::string& error) const;

    // The numbered and daily copies that exist, newest first.
    std::vector<Backup> Backups() const;

    // The date used to name today's daily copy; tests set another.
    void SetToday(std::string yyyymmdd) { _today = std::move(yyyymmdd); }

private:
    std::string Numbered(int n) const { return _path + "." + std::to_string(n); }
    std::string Today() const;
    void Rotate();
    void KeepDaily();

    std::string _folder;
    std::string _path;
    Options _options;
    std::string _today;
};

}  // namespace game
