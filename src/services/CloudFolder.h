#pragma once
// The cloud folder: a plain folder that a sync tool or a network share may keep in step between
// machines, holding each profile's record (its display name, best scores and achievements) and the
// cloud saved games, one slot a file, with their metadata and cover pictures beside them:
//   players/<profile id>.json
//   saves/<slot>.save   the save envelope's bytes, exactly as the game makes them
//   saves/<slot>.json   what the selection screen shows (level, played time, machine, profile, ...)
//   saves/<slot>.png    the cover picture
// Every file is written atomically, so a sync tool never carries half of one. Whatever is found here may
// have been written by another profile, another version or a hand, so every file read is size-capped
// and checked, and a bad one is skipped with a line in the log. Copies a sync tool leaves beside a slot
// when two machines wrote it at once are listed as entries of their own and never written or deleted.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/ServicesPlatform.h"

namespace game {

// A profile's record: written only by that profile, read by everyone sharing the folder.
struct PlayerRecord {
    std::string id;    // 16 lowercase hexadecimal digits, also the file's name
    std::string name;  // the display name
    std::map<std::string, int64_t> scores;      // best score per leaderboard
    std::map<std::string, double> achievements;  // progress (0 to 100) per achievement
};

class CloudFolder {
public:
    static constexpr size_t MaxPlayerFileBytes = 64u << 10;
    static constexpr size_t MaxMetadataBytes = 16u << 10;
    static constexpr size_t MaxSaveBytes = 4u << 20;
    static constexpr size_t MaxCoverBytes = 8u << 20;
    static constexpr size_t MaxRecordEntries = 256;     // scores or achievements in one record
    static constexpr size_t MaxFolderEntries = 4096;    // files looked at in one folder
    static constexpr size_t MaxSlotCharacters = 64;
    static constexpr size_t MaxConflictNameCharacters = 160;
    static constexpr int32_t MaxLevel = 100'000'000;

    explicit CloudFolder(std::string root);
    const std::string& Root() const { return _root; }
    std::string PlayersFolder() const;
    std::string SavesFolder() const;

    // Profiles.
    bool WritePlayer(const PlayerRecord& record, std::string& error) const;
    // The profile's record; nothing (and a log line unless the file is simply missing) when it is bad.
    std::optional<PlayerRecord> ReadPlayer(const std::string& id) const;
    // Every good record in the folder, by id; bad files are skipped with a log line.
    std::vector<PlayerRecord> ReadPlayers() const;

    // Saved games: every slot and conflict copy whose save is sound, by name, each copy after its slot.
    std::vector<SavedGameMetadata> ListSavedGames() const;
    std::optional<SavedGameMetadata> FindSavedGame(const std::string& fileName) const;
    // Writes the save, then its metadata and cover (an empty cover removes an old one). Only a slot name
    // (never a conflict copy) is written. false and why when anything could not be written; the save
    // itself is written first, so a failure there changes nothing.
    bool WriteSavedGame(const SavedGameMetadata& metadata, const std::vector<uint8_t>& bytes,
                        const std::vector<uint8_t>& coverPng, std::string& error) const;
    // The save's bytes, refused when too large or not a save envelope.
    bool ReadSavedGame(const std::string& fileName, std::vector<uint8_t>& bytes, std::string& error) const;
    bool ReadCover(const std::string& fileName, std::vector<uint8_t>& png, std::string& error) const;
    // Removes a slot's three files; a conflict copy is refused.
    bool DeleteSavedGame(const std::string& fileName, std::string& error) const;

    // 1 to MaxSlotCharacters of A-Z, a-z, 0-9, '-' and '_', without the word "conflict" (the only names
    // the game writes).
    static bool IsSlotName(std::string_view name);
    static bool IsProfileId(std::string_view id);
    // The slot that a sync tool's conflict copy of it (named by the file's name without its extension)
    // stands beside; empty when the name is not such a copy.
    static std::string ConflictBase(std::string_view stem);
    // Empty when the bytes have the shape of a save envelope (UTF-16 JSON with a version and Base64
    // data); else why not. The cipher is the game's to check.
    static std::string EnvelopeProblem(const std::vector<uint8_t>& bytes);

private:
    // The metadata of a listed name; nothing (logged) when it is bad or missing.
    std::optional<SavedGameMetadata> ReadMetadata(const std::string& stem) const;
    bool IsListable(const std::string& stem, std::string& conflictOf) const;

    std::string _root;
};

}  // namespace game
