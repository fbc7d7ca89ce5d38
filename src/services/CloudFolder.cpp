/*
 * Stores player records and saved games as plain files under one root folder, and checks whatever
 * it reads back before handing it on. A read turns a name into a path, loads the file under a size
 * cap, checks its shape and only then gives out a result. The listing functions gather file names
 * first and then send each through the same single-item reader, so one damaged file costs only its
 * own entry. Names are checked before they become part of a path that is written or deleted. The
 * object keeps no state except the root path, so each call sees the disk as it is at that moment.
 */
#include "services/CloudFolder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/SaveData.h"
#include "engine/Crypto.h"
#include "engine/DurableFile.h"
#include "engine/Log.h"
#include "services/PlayerName.h"
#include "services/ServiceIds.h"

namespace game {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Readers pass this as both the lowest and highest accepted "format", so a file with another
// number is refused. Raising it alone would make the records and metadata already in the folder
// unreadable.
constexpr int FormatVersion = 1;
constexpr std::string_view SaveExtension = ".save";
constexpr std::string_view MetadataExtension = ".json";
constexpr std::string_view CoverExtension = ".png";
// These are the eight bytes that open a PNG file. The hexadecimal escape ends at the "P", which is
// not a hexadecimal digit, and there is no zero byte inside, so the view covers all eight.
constexpr std::string_view PngSignature = "\x89PNG\r\n\x1a\n";

void Skip(const std::string& file, const std::string& why) {
    engine::Log::Warning("Cloud folder: skipped " + file + ": " + why);
}

// The whole file, capped; why not in error. missing is set when there is simply no file.
bool ReadCapped(const std::string& file, size_t maxBytes, const std::string& what, std::string& text,
                std::string& error, bool& missing) {
    // symlink_status looks at the name itself and does not follow a link, so a link whose target
    // is gone still counts as present. Callers use missing to stay silent about a file that was
    // simply never written, while other failures get a log line.
    std::error_code ec;
    missing = fs::symlink_status(file, ec).type() == fs::file_type::not_found;
    if (missing) {
        error = "there is no such file";
        return false;
    }
    bool notRegular = false;
    return engine::durable::ReadRegularFile(file, maxBytes, what, text, error, notRegular);
}

// A number written with a fraction or exponent, such as 3.0, is held by the parser as floating
// point and is refused here, even when its value is whole.
bool IsInteger(const json& value) { return value.is_number_integer() || value.is_number_unsigned(); }

// The text field of an object written by someone else: present, a string, drawable.
bool TextField(const json& object, const char* key, size_t maxCharacters, std::string& out, std::string& why) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        why = std::string("\"") + key + "\" is missing or not text";
        return false;
    }
    const std::string& text = it->get_ref<const std::string&>();
    // Problem gives an empty text when there is nothing to object to. The output is assigned only
    // after this check, so a refused field leaves the caller's string as it was.
    if (std::string problem = playername::Problem(text, maxCharacters); !problem.empty()) {
        why = std::string("\"") + key + "\" is refused: " + problem;
        return false;
    }
    out = text;
    return true;
}

// Reads a whole number between min and max, both included. out is written only on success, and why
// names the field that failed.
bool IntegerField(const json& object, const char* key, int64_t min, int64_t max, int64_t& out, std::string& why) {
    const auto it = object.find(key);
    // The parser keeps non-negative integers as unsigned 64-bit values. 9223372036854775808 is one
    // more than INT64_MAX and would turn negative when read as int64_t, so the unsigned value is
    // compared before the conversion.
    if (it == object.end() || !IsInteger(*it) || (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX))) {
        why = std::string("\"") + key + "\" is missing or not a whole number";
        return false;
    }
    const int64_t value = it->get<int64_t>();
    if (value < min || value > max) {
        why = std::string("\"") + key + "\" is out of range";
        return false;
    }
    out = value;
    return true;
}

// Builds the record field by field and gives up at the first problem, so a caller gets a complete
// record or none. On failure why holds the reason, which ReadPlayer logs.
std::optional<PlayerRecord> ParsePlayer(const std::string& text, const std::string& expectedId, std::string& why) {
    // With exceptions turned off, malformed text yields a discarded value instead of a throw,
    // which is why is_discarded must be asked before anything else.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        why = "it is not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        why = "it is not a JSON object";
        return std::nullopt;
    }
    PlayerRecord record;
    int64_t format = 0;
    if (!IntegerField(doc, "format", FormatVersion, FormatVersion, format, why)) return std::nullopt;
    // The id inside must equal the one in the file name. Otherwise a file copied or renamed to
    // another id would make one player's scores appear under a second profile.
    const auto id = doc.find("id");
    if (id == doc.end() || !id->is_string() || id->get_ref<const std::string&>() != expectedId) {
        why = "its \"id\" does not match its file name";
        return std::nullopt;
    }
    record.id = expectedId;
    if (!TextField(doc, "name", playername::MaxNameCharacters, record.name, why)) return std::nullopt;
    const auto scores = doc.find("scores");
    if (scores == doc.end() || !scores->is_object() || scores->size() > CloudFolder::MaxRecordEntries) {
        why = "\"scores\" is missing, not an object or too long";
        return std::nullopt;
    }
    // One bad entry refuses the whole record. A key that is not an identifier appears as "?" in
    // the message, so arbitrary text from the file does not reach the log.
    for (const auto& [key, value] : scores->items()) {
        if (!ServiceIds::IsIdentifier(key) || !IsInteger(value) ||
            (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX))) {
            why = "score \"" + (ServiceIds::IsIdentifier(key) ? key : std::string("?")) + "\" is not a whole number";
            return std::nullopt;
        }
        record.scores[key] = value.get<int64_t>();
    }
    const auto achievements = doc.find("achievements");
    if (achievements == doc.end() || !achievements->is_object() || achievements->size() > CloudFolder::MaxRecordEntries) {
        why = "\"achievements\" is missing, not an object or too long";
        return std::nullopt;
    }
    for (const auto& [key, value] : achievements->items()) {
        // The range test is written as a negated "inside" test, so a value that compares false
        // with everything is refused as well. Both ends count as valid: 0 and 100 pass, 100.5 does
        // not.
        if (!ServiceIds::IsIdentifier(key) || !value.is_number() || !(value.get<double>() >= 0 && value.get<double>() <= 100)) {
            why = "achievement \"" + (ServiceIds::IsIdentifier(key) ? key : std::string("?")) + "\" is not a progress from 0 to 100";
            return std::nullopt;
        }
        record.achievements[key] = value.get<double>();
    }
    return record;
}

bool WriteFile(const std::string& file, std::string_view bytes, std::string& error) {
    std::string why;
    if (engine::durable::WriteAtomically(file, bytes, why)) return true;
    error = "cannot write " + file + ": " + why;
    return false;
}

// The view borrows the vector's memory without copying, so it holds only while the vector is alive
// and unchanged.
std::string_view AsText(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Changes only ASCII letters and keeps the length, whatever the locale. ConflictBase depends on
// that: a position found in the lowered text is used to cut the original.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

// Only stores the path. Nothing is created or opened here, so the root need not exist yet.
CloudFolder::CloudFolder(std::string root) : _root(std::move(root)) {}

std::string CloudFolder::PlayersFolder() const { return (fs::path(_root) / "players").string(); }
std::string CloudFolder::SavesFolder() const { return (fs::path(_root) / "saves").string(); }

bool CloudFolder::IsSlotName(std::string_view name) {
    // The name is lowered first, so "Autosave_Conflict-1" is refused just like the lowercase form.
    if (name.empty() || name.size() > MaxSlotCharacters) return false;
    // "Autosave_conflict-20261224-101500" is made of slot letters too, but a sync tool wrote it.
    if (Lower(name).find("conflict") != std::string::npos) return false;
    // Dots, slashes and spaces are outside this set, so an accepted name is a single path
    // component and adding an extension gives exactly one file in the saves folder.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// Uppercase digits are refused, so an id has one spelling only. That matters because ids are
// compared as text and also serve as file names.
bool CloudFolder::IsProfileId(std::string_view id) {
    return id.size() == 16 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string CloudFolder::ConflictBase(std::string_view stem) {
    // Sync tools keep both versions by renaming one beside the other, with a marker and a date (and
    // often the machine) between the name and its extension: "Autosave.sync-conflict-20261224-101500-X",
    // "Autosave (conflicted copy 2026-12-24 101500)", "Autosave (Ana's conflicted copy 2026-12-24)",
    // "Autosave_conflict-20261224-101500". The slot is what comes before the marker.
    const std::string lower = Lower(stem);
    if (lower.find("conflict") == std::string::npos) return {};
    size_t cut = std::string::npos;
    // The earliest marker wins, since several can match one name. In
    // "Autosave.sync-conflict-20261224", ".sync-conflict" is found at 8 and "-conflict" at 13;
    // cutting at 13 would leave "Autosave.sync", which is no slot name. A marker at position 0 is
    // ignored because nothing would remain before it.
    for (std::string_view marker : {".sync-conflict", " (", "_conflict", "-conflict", ".conflict", " conflict"}) {
        const size_t at = lower.find(marker);
        if (at != std::string::npos && at > 0) cut = std::min(cut, at);
    }
    if (cut == std::string::npos) return {};
    // The cut is made in the original text, so the slot keeps its capitals. What remains must
    // itself be a slot name: "My slot (conflicted copy)" leaves "My slot", whose space makes the
    // result empty.
    const std::string base(stem.substr(0, cut));
    return IsSlotName(base) ? base : std::string();
}

// Checks the outer shape only, stopping at the first problem. The decoded data is thrown away and
// the version number may be any whole number, so an empty answer does not mean that the game can
// load the save.
std::string CloudFolder::EnvelopeProblem(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return "it is empty";
    // UTF-16 uses two bytes for each unit, so an odd count shows that the last unit is incomplete.
    // This is tested before the bytes are decoded as text.
    if (bytes.size() % 2 != 0) return "it is cut short (an odd number of bytes)";
    const json doc = json::parse(savefile::GetString(bytes), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return "it is not a save envelope (not a JSON object)";
    const auto version = doc.find("version");
    if (version == doc.end() || !IsInteger(*version)) return "its \"version\" is missing or not a whole number";
    const auto data = doc.find("data");
    if (data == doc.end() || !data->is_string() || data->get_ref<const std::string&>().empty())
        return "its \"data\" is missing or not text";
    if (!engine::crypto::Base64Decode(data->get_ref<const std::string&>())) return "its \"data\" is not Base64";
    return {};
}

// The id is checked first because it becomes the file name. The record is written whole and
// replaces the previous file, so the caller must pass every score and achievement that is to be
// kept.
bool CloudFolder::WritePlayer(const PlayerRecord& record, std::string& error) const {
    if (!IsProfileId(record.id)) {
        error = "not a profile id: " + record.id;
        return false;
    }
    // Both maps start as empty objects, so a player without results still gets "scores" and
    // "achievements" in the file. ParsePlayer refuses a record that lacks either one.
    json doc = {{"format", FormatVersion}, {"id", record.id}, {"name", record.name},
                {"scores", json::object()}, {"achievements", json::object()}};
    for (const auto& [key, value] : record.scores) doc["scores"][key] = value;
    for (const auto& [key, value] : record.achievements) doc["achievements"][key] = value;
    return WriteFile((fs::path(PlayersFolder()) / (record.id + ".json")).string(), doc.dump(1), error);
}

// An id of the wrong form returns nothing without a log line, before the disk is touched.
std::optional<PlayerRecord> CloudFolder::ReadPlayer(const std::string& id) const {
    const std::string file = (fs::path(PlayersFolder()) / (id + ".json")).string();
    if (!IsProfileId(id)) return std::nullopt;
    std::string text, why;
    bool missing = false;
    if (!ReadCapped(file, MaxPlayerFileBytes, "a player file", text, why, missing)) {
        if (!missing) Skip(file, why);
        return std::nullopt;
    }
    auto record = ParsePlayer(text, id, why);
    if (!record) Skip(file, why);
    return record;
}

std::vector<PlayerRecord> CloudFolder::ReadPlayers() const {
    std::vector<std::string> ids;
    std::error_code ec;
    // The error-code form does not throw when the folder is missing or unreadable; the loop is
    // then skipped and the result is empty. If a later step fails, the loop ends and the names
    // gathered so far are still used.
    fs::directory_iterator it(PlayersFolder(), ec), end;
    for (size_t seen = 0; !ec && it != end && seen < MaxFolderEntries; it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        if (!EndsWith(name, ".json")) continue;  // a sync tool's temporary files, for one
        const std::string stem = name.substr(0, name.size() - 5);
        if (!IsProfileId(stem)) {
            // A conflict copy of a profile's record is that profile's older word: the newer one counts.
            if (ConflictBase(stem).empty()) Skip(it->path().string(), "its name is not a profile id");
            continue;
        }
        ids.push_back(stem);
    }
    // Directory order is unspecified, so sorting the ids gives callers the same order each time.
    std::sort(ids.begin(), ids.end());
    std::vector<PlayerRecord> records;
    for (const std::string& id : ids)
        if (auto record = ReadPlayer(id)) records.push_back(std::move(*record));
    return records;
}

// Decides whether a name may be read at all, and tells the two kinds apart: conflictOf stays empty
// for a slot and holds the slot's name for a copy. FindSavedGame, ReadSavedGame and ReadCover all
// ask it before they build a path.
bool CloudFolder::IsListable(const std::string& stem, std::string& conflictOf) const {
    conflictOf.clear();
    if (IsSlotName(stem)) return true;
    conflictOf = ConflictBase(stem);
    if (conflictOf.empty()) return false;
    // The copy's own name is shown on the selection screen.
    return playername::Problem(stem, MaxConflictNameCharacters).empty();
}

std::optional<SavedGameMetadata> CloudFolder::ReadMetadata(const std::string& stem) const {
    const std::string file = (fs::path(SavesFolder()) / (stem + std::string(MetadataExtension))).string();
    std::string text, why;
    bool missing = false;
    if (!ReadCapped(file, MaxMetadataBytes, "a saved game's metadata", text, why, missing)) {
        if (!missing) Skip(file, why);
        return std::nullopt;
    }
    const json doc = json::parse(text, nullptr, false);
    SavedGameMetadata m;
    int64_t value = 0;
    if (doc.is_discarded() || !doc.is_object()) {
        // The chain stops at the first field that fails, so why names that field. A partly filled
        // m is never returned: failures fall through to the log line below.
        why = "it is not a JSON object";
    } else if (IntegerField(doc, "format", FormatVersion, FormatVersion, value, why) &&
               IntegerField(doc, "level", 0, MaxLevel, value, why)) {
        // The range check has already limited the value to MaxLevel, 100,000,000, which fits in 32
        // bits, so the cast loses nothing.
        m.level = static_cast<int32_t>(value);
        if (IntegerField(doc, "playedTimeMs", 0, INT64_MAX, m.playedTimeMs, why) &&
            IntegerField(doc, "savedAt", INT64_MIN, INT64_MAX, m.savedAt, why) &&
            TextField(doc, "description", playername::MaxDescriptionCharacters, m.description, why) &&
            TextField(doc, "machine", playername::MaxMachineCharacters, m.machine, why) &&
            TextField(doc, "profile", playername::MaxNameCharacters, m.profile, why)) {
            m.metadataRead = true;
            return m;
        }
    }
    Skip(file, why);
    return std::nullopt;
}

// The save file decides whether a game exists; metadata and cover are extras. Finding a game reads
// and checks the whole save, so listing a folder costs one full read for each entry.
std::optional<SavedGameMetadata> CloudFolder::FindSavedGame(const std::string& fileName) const {
    std::string conflictOf;
    if (!IsListable(fileName, conflictOf)) return std::nullopt;
    const fs::path dir(SavesFolder());
    const std::string save = (dir / (fileName + std::string(SaveExtension))).string();
    std::error_code ec;
    // The link itself is examined, not its target, so a symbolic link named like a save fails the
    // regular-file test and is skipped.
    const auto status = fs::symlink_status(save, ec);
    if (ec || !fs::exists(status)) return std::nullopt;
    if (!fs::is_regular_file(status)) {
        Skip(save, "it is not a regular file");
        return std::nullopt;
    }
    const auto size = fs::file_size(save, ec);
    if (ec || size > MaxSaveBytes) {
        Skip(save, ec ? ec.message() : "it is larger than " + engine::durable::SizeText(MaxSaveBytes));
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadSavedGame(fileName, bytes, why)) {
        Skip(save, why);
        return std::nullopt;
    }
    // Bad or missing metadata does not hide a sound save. It is returned with default details, and
    // metadataRead tells the difference because ReadMetadata sets it only after every field has
    // passed.
    SavedGameMetadata m = ReadMetadata(fileName).value_or(SavedGameMetadata{});
    m.fileName = fileName;
    m.conflictOf = conflictOf;
    const fs::path cover = dir / (fileName + std::string(CoverExtension));
    // Only the presence of a regular file is noted. The picture's size and signature are checked
    // when ReadCover loads it.
    m.hasCover = fs::is_regular_file(fs::symlink_status(cover, ec));
    return m;
}

std::vector<SavedGameMetadata> CloudFolder::ListSavedGames() const {
    std::vector<std::string> stems;
    std::error_code ec;
    fs::directory_iterator it(SavesFolder(), ec), end;
    // The limit counts every directory entry, not only saves. A slot with all three files uses
    // three of the 4096, so about 1365 full slots fit, and which ones are seen beyond that depends
    // on directory order.
    for (size_t seen = 0; !ec && it != end && seen < MaxFolderEntries; it.increment(ec), ++seen) {
        const std::string name = it->path().filename().string();
        if (!EndsWith(name, SaveExtension)) continue;
        const std::string stem = name.substr(0, name.size() - SaveExtension.size());
        std::string conflictOf;
        if (!IsListable(stem, conflictOf)) {
            Skip(it->path().string(), "its name is neither a slot nor a conflict copy of one the game can show");
            continue;
        }
        stems.push_back(stem);
    }
    std::vector<SavedGameMetadata> games;
    for (const std::string& stem : stems)
        if (auto game = FindSavedGame(stem)) games.push_back(std::move(*game));
    // Each slot, then the copies beside it.
    std::sort(games.begin(), games.end(), [](const SavedGameMetadata& a, const SavedGameMetadata& b) {
        // A copy sorts under the slot it stands beside, even when that slot's own save is gone.
        // "Autosave", "Autosave (conflicted copy)" and "Quick" compare as "Autosave", "Autosave"
        // and "Quick"; the next test then puts the slot before its copy.
        const std::string& slotA = a.conflictOf.empty() ? a.fileName : a.conflictOf;
        const std::string& slotB = b.conflictOf.empty() ? b.fileName : b.conflictOf;
        if (slotA != slotB) return slotA < slotB;
        if (a.conflictOf.empty() != b.conflictOf.empty()) return a.conflictOf.empty();
        return a.fileName < b.fileName;
    });
    return games;
}

bool CloudFolder::WriteSavedGame(const SavedGameMetadata& m, const std::vector<uint8_t>& bytes,
                                 const std::vector<uint8_t>& coverPng, std::string& error) const {
    if (!IsSlotName(m.fileName)) {
        error = "not a slot the game writes: " + m.fileName;
        return false;
    }
    // An empty cover is allowed and means "no picture". All inputs are checked before the first
    // write, so a refusal here leaves the existing files alone.
    if (bytes.size() > MaxSaveBytes || !coverPng.empty() && (coverPng.size() > MaxCoverBytes ||
                                                             !AsText(coverPng).starts_with(PngSignature))) {
        error = bytes.size() > MaxSaveBytes ? "the save is too large" : "the cover is not a PNG picture of a sensible size";
        return false;
    }
    const fs::path dir(SavesFolder());
    // Once this succeeds the new save is in place. A later failure with the metadata or cover
    // returns false but does not bring the previous save back.
    if (!WriteFile((dir / (m.fileName + std::string(SaveExtension))).string(), AsText(bytes), error)) return false;
    const json doc = {{"format", FormatVersion}, {"level", m.level}, {"playedTimeMs", m.playedTimeMs},
                      {"savedAt", m.savedAt}, {"description", m.description}, {"machine", m.machine},
                      {"profile", m.profile}, {"cover", !coverPng.empty()}};
    if (!WriteFile((dir / (m.fileName + std::string(MetadataExtension))).string(), doc.dump(1), error)) return false;
    const std::string cover = (dir / (m.fileName + std::string(CoverExtension))).string();
    if (!coverPng.empty()) return WriteFile(cover, AsText(coverPng), error);
    std::error_code ec;
    // Without this, FindSavedGame would report the previous picture as the cover of the new save.
    // Removing a file that is not there is no error, and other failures are ignored because the
    // save is already written.
    fs::remove(cover, ec);
    return true;
}

bool CloudFolder::ReadSavedGame(const std::string& fileName, std::vector<uint8_t>& bytes, std::string& error) const {
    std::string conflictOf;
    if (!IsListable(fileName, conflictOf)) {
        error = "not a saved game's name";
        return false;
    }
    const std::string file = (fs::path(SavesFolder()) / (fileName + std::string(SaveExtension))).string();
    std::string text;
    bool missing = false;
    if (!ReadCapped(file, MaxSaveBytes, "a saved game", text, error, missing)) return false;
    // The bytes are checked in a local vector and moved out only when they pass, so the caller's
    // vector is unchanged after a failure.
    std::vector<uint8_t> read(text.begin(), text.end());
    if (std::string problem = EnvelopeProblem(read); !problem.empty()) {
        error = problem;
        return false;
    }
    bytes = std::move(read);
    return true;
}

bool CloudFolder::ReadCover(const std::string& fileName, std::vector<uint8_t>& png, std::string& error) const {
    std::string conflictOf;
    if (!IsListable(fileName, conflictOf)) {
        error = "not a saved game's name";
        return false;
    }
    const std::string file = (fs::path(SavesFolder()) / (fileName + std::string(CoverExtension))).string();
    std::string text;
    bool missing = false;
    if (!ReadCapped(file, MaxCoverBytes, "a cover picture", text, error, missing)) return false;
    if (!text.starts_with(PngSignature)) {
        error = "it is not a PNG picture";
        return false;
    }
    png.assign(text.begin(), text.end());
    return true;
}

bool CloudFolder::DeleteSavedGame(const std::string& fileName, std::string& error) const {
    if (!IsSlotName(fileName)) {
        error = "only the game's own slots are deleted, not " + fileName;
        return false;
    }
    const fs::path dir(SavesFolder());
    // The save goes first, because the listing looks for save files: once it is gone the slot no
    // longer appears, even if a later removal fails. A slot without metadata or cover still
    // deletes normally, since removing a missing file sets no error.
    for (std::string_view extension : {SaveExtension, MetadataExtension, CoverExtension}) {
        std::error_code ec;
        fs::remove(dir / (fileName + std::string(extension)), ec);
        if (ec) {
            error = "cannot delete " + fileName + std::string(extension) + ": " + ec.message();
            return false;
        }
    }
    engine::durable::SyncFolder((dir / fileName).string());
    return true;
}

}  // namespace game
