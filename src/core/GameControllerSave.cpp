// The game controller's saving and loading, offline earnings and first dates: the save record collected
// from the run and given back to it, through the save store (atomic writes, backups) and its writer.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>

#include "bonuses/BonusDPSController.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "core/SaveStore.h"
#include "core/SaveWriter.h"
#include "core/StringCipher.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "powerups/AlliesDamage.h"
#include "relics/Relic.h"
#include "relics/RelicController.h"
#include "relics/RelicType.h"
#include "shop/ShopController.h"
#include "powerups/AutoFinger.h"
#include "powerups/AutoShooter.h"
#include "powerups/IncreaseAlliesSpeed.h"
#include "powerups/IncreaseCritical.h"
#include "powerups/IncreaseGold.h"
#include "powerups/PlayerDamage.h"
#include "ships/Ally.h"
#include "ships/Player.h"
#include "ships/Skill.h"
#include "ui/UIController.h"

namespace game {

std::string GameController::saveFolder;

namespace {

constexpr const char* CipherNumberKey = "SaveCipherNumber";
constexpr const char* PassPhraseKey = "SavePassPhrase";
constexpr const char* PassSuffixKey = "SavePassSuffix";
constexpr const char* BackupsKey = "SaveBackups";
constexpr const char* AutosaveKey = "AutosaveSeconds";
constexpr int DefaultAutosaveSeconds = 30;

// The relic kinds' names in enumeration order, for the oldest saves that stored them as names.
const std::array<std::string_view, RelicTypeCount>& RelicNames() {
    // Built once, at the first call, with each name at the index of its enumeration value. The
    // views live as long as the program, so the text behind RelicTypeName must too.
    static const auto names = [] {
        std::array<std::string_view, RelicTypeCount> list{};
        for (int i = 0; i < RelicTypeCount; ++i) list[size_t(i)] = RelicTypeName(RelicType(i));
        return list;
    }();
    return names;
}

// A date-time of the save read back; a value no clock gives (out of range) reads as the zero date-time.
engine::DateTime ReadDate(int64_t binary) {
    // A damaged date costs only that date; the rest of the save still loads.
    try {
        return engine::DateTime::FromBinary(binary);
    } catch (const std::exception&) {
        return engine::DateTime();
    }
}

SaveStore::Options StoreOptions() {
    SaveStore::Options options;
    // With no setting stored, the store's own default count is used. The clamp also covers a
    // negative or huge number typed into the settings.
    options.backups = std::clamp(engine::Settings::Shared().GetInt(BackupsKey, options.backups), 0, 100);
    return options;
}

// The six power-ups of the save, in the save's order; those not created are null.
std::array<PowerUp*, 6> SavedPowerUps() {
    // Save and ApplySave match power-ups by position alone, so changing this order would hand
    // saved levels to the wrong power-ups.
    return {AutoShooter::Instance, PlayerDamage::Instance, AlliesDamage::Instance,
            IncreaseAlliesSpeed::Instance, IncreaseGold::Instance, IncreaseCritical::Instance};
}

}  // namespace

std::vector<uint8_t> GameController::GetBytes(const std::string& text) { return savefile::GetBytes(text); }
std::string GameController::GetString(const std::vector<uint8_t>& bytes) { return savefile::GetString(bytes); }

// The number and suffix go to StringCipher while the pass phrase is returned to the caller. It has
// to run before any envelope is encoded or decoded, since both depend on all three.
std::string GameController::ReadCipherSettings() {
    engine::Settings& settings = engine::Settings::Shared();
    uint64_t number = StringCipher::defaultNumber;
    const std::string digits = settings.GetString(CipherNumberKey, std::to_string(number));
    // The largest 64-bit number has 20 digits. The digit test is needed because stoull by itself
    // would accept leading spaces, a sign, or trailing letters.
    const bool allDigits = !digits.empty() && digits.size() <= 20 &&
                           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    try {
        if (!allDigits) throw std::invalid_argument(digits);
        // Twenty digits can still be too large; stoull then throws out_of_range, and the same
        // handler falls back to the built-in number.
        number = std::stoull(digits);
    } catch (const std::exception&) {
        engine::Log::Warning(std::string("Save: the setting ") + CipherNumberKey + " is not a whole number from 0 to " +
                             std::to_string(std::numeric_limits<uint64_t>::max()) + "; the built-in one is used");
        number = StringCipher::defaultNumber;
    }
    StringCipher::SetDerivation(number, settings.GetString(PassSuffixKey, std::string(StringCipher::defaultSuffix)));
    return settings.GetString(PassPhraseKey, std::string(defaultPassPhrase));
}

// Called by every Load but does its work once. Without a save folder the store and the writer both
// stay null, which is how the other methods tell that nothing can be written.
void GameController::StartSaving() {
    if (saveFolder.empty() || _saveStore) return;
    passPhrase = ReadCipherSettings();
    _saveStore = std::make_unique<SaveStore>(saveFolder, StoreOptions());
    _saveWriter = std::make_unique<SaveWriter>(*_saveStore);
}

// Builds a whole record from the live objects. Where an object does not exist in this scene, the
// value last loaded is carried over from loadData, so saving there does not wipe progress.
std::optional<std::vector<uint8_t>> GameController::Save() {
    if (!canSave || state != GameState::running) return std::nullopt;
    SaveData s;
    s.level = level;
    s.enemiesKilled = enemiesKilled;
    s.gold = _gold;
    s.relicGold = _relicGold;
    s.preRelicGold = _preRelicGold;
    s.diamond = _diamond;
    s.availableRefreshes = relicController ? relicController->AvailableRefreshes() : loadData.availableRefreshes;
    // The time and the damage per second belong together: CalculateOfflineGold multiplies the time
    // since lastPlayed by what lastDPS can kill. Without network time the previous pair is
    // therefore kept whole.
    if (CustomDateTime::IsAvailable()) {
        s.lastPlayed = CustomDateTime::Now().ToBinary();
        s.lastDPS = alliesController.GetTotalOfflineDPS();
        loadData.lastPlayed = s.lastPlayed;
        loadData.lastDPS = s.lastDPS;
    } else {
        s.lastPlayed = loadData.lastPlayed;
        s.lastDPS = loadData.lastDPS;
    }
    s.tutorialPart = tutorialPart;
    // Also kept in loadData, which is where CalculateOfflineGold reads the activation from.
    if (bonusDPSController) loadData.dpsBonusActivated = bonusDPSController->LastActivation().ToBinary();
    s.dpsBonusActivated = loadData.dpsBonusActivated;
    s.dailyBonusStreak = loadData.dailyBonusStreak;
    s.lastDailyBonus = loadData.lastDailyBonus;
    s.playerLevel = player ? player->level : loadData.playerLevel;
    const auto powerUps = SavedPowerUps();
    // Every slot gets an entry, even for a power-up that does not exist. Leaving out the third
    // would move the fourth into its place when the save is read by position.
    for (size_t i = 0; i < powerUps.size(); ++i) {
        if (powerUps[i])
            s.powerUps.push_back(SavePowerUp{powerUps[i]->level, powerUps[i]->lastUse.ToBinary()});
        else
            s.powerUps.push_back(i < loadData.powerUps.size() ? loadData.powerUps[i] : SavePowerUp{});
    }
    if (AutoFinger* finger = AutoFinger::Instance) {
        s.autofingerLastUse = finger->lastUse.ToBinary();
        s.autofingerDuration = finger->currentDuration;
    } else {
        s.autofingerLastUse = loadData.autofingerLastUse;
        s.autofingerDuration = loadData.autofingerDuration;
    }
    // Allies and their skills are stored by position, without names, so the order of the ships and
    // of each ship's skills is part of the save format.
    for (const Ally* ally : alliesController.GetAllies()) {
        SaveAlly a;
        a.level = ally->level;
        for (const auto& skill : ally->skills) a.skillLevels.push_back(skill->applied ? 1 : 0);
        s.allies.push_back(std::move(a));
    }
    if (relicController) {
        for (const Relic* relic : relicController->GetRelicsBought())
            s.relics.push_back(SaveRelic{static_cast<int32_t>(relic->relicType), relic->level});
        for (const Relic* relic : relicController->GetRelicsToBuy())
            s.relicsToBuy.push_back(static_cast<int32_t>(relic->relicType));
    } else {
        s.relics = loadData.relics;
        s.relicsToBuy = loadData.relicsToBuy;
    }
    // Adds the time since the last save or load and restarts the count, so no stretch counts
    // twice: loaded at 10:00, a save at 10:30 adds 0.5 h and one at 10:45 adds 0.25 h. A device
    // clock set back adds 0. This must come before the statistics are copied into the record.
    const engine::DateTime now = CustomDateTime::NowLocal();
    stats.totalHoursPlayed += std::max(0.0, (now - startPlay).TotalHours());
    startPlay = now;
    s.stats = stats;
    s.achievementLevelsDictionary = achievementsController.achievementLevels;
    loadData.achievementLevelsDictionary = s.achievementLevelsDictionary;
    // The shop's stored uses, as its items hold them now.
    if (const ShopController* shop = ShopController::Instance) {
        loadData.fastRestartsAmount = shop->GetQty(ShopItemDiamond::restart);
        loadData.lotsOfGoldAmount = shop->GetQty(ShopItemDiamond::gold);
        loadData.autofingerAmount = shop->GetQty(ShopItemDiamond::autofinger);
    }
    // Taken from loadData whether or not the shop exists; with a shop it has just been refreshed.
    s.fastRestartsAmount = loadData.fastRestartsAmount;
    s.lotsOfGoldAmount = loadData.lotsOfGoldAmount;
    s.autofingerAmount = loadData.autofingerAmount;
    s.SaveAchievementLevels();

    // The encoding is done here, on the calling thread; only the writing is left to the writer.
    // File and cloud get the same text, and the bytes are returned even when there is no folder to
    // write to.
    const std::string text = savefile::EncodeEnvelope(s, passPhrase);
    if (_saveWriter) _saveWriter->Submit(text);
    return GetBytes(text);
}

// Save only queues the text, so the flush is what makes the outcome known: it waits for the writer
// and returns its result.
GameController::SaveOutcome GameController::SaveNow() {
    SaveOutcome outcome;
    if (!_saveWriter) {
        outcome.error = "this game has no save folder";
        return outcome;
    }
    outcome.path = _saveStore->Path();
    // The same condition as in Save, repeated so that the caller gets a reason. Without it the
    // flush would answer although nothing new had been submitted.
    if (!canSave || state != GameState::running) {
        outcome.error = "the game is not running yet";
        return outcome;
    }
    Save();
    const SaveWriter::Result result = _saveWriter->Flush();
    outcome.saved = result.ok;
    outcome.bytes = result.bytes;
    outcome.error = result.error;
    return outcome;
}

// The exchange leaves the list empty, so a notice is handed out once.
std::vector<std::string> GameController::TakeSaveNotices() { return std::exchange(_saveNotices, {}); }

// Tries the cloud bytes, then the file and its backups, then starts a new game. Expects a run that
// has already been reset, because ApplySave adds levels on top of what is there.
void GameController::Load(const std::vector<uint8_t>* loadDataByte) {
    StartSaving();
    startPlay = CustomDateTime::NowLocal();
    SaveData record;
    bool found = false;
    std::string why;
    if (loadDataByte && !loadDataByte->empty()) {
        found = savefile::DecodeEnvelope(GetString(*loadDataByte), passPhrase, RelicNames(), record, why);
        if (!found) engine::Log::Warning("Save: the cloud save is not used (" + why + "); the file is read instead");
    }
    // Set before the file is tried, so a load that falls back to the file reports false.
    loadedFromCloud = found;
    if (!found && _saveStore) {
        _saveWriter->Flush();  // what was last written is what is read
        // The store offers each candidate text to this function; an empty answer accepts it and
        // anything else is the reason for refusing it. Decoding goes into a separate candidate so
        // that a half-read record never reaches the one being loaded.
        const SaveStore::LoadResult result = _saveStore->Load([&](const std::string& text) {
            std::string error;
            SaveData candidate;
            if (!savefile::DecodeEnvelope(text, passPhrase, RelicNames(), candidate, error)) return error;
            record = std::move(candidate);
            return std::string();
        });
        for (const std::string& problem : result.problems) engine::Log::Warning("Save: " + problem);
        // An empty text means no candidate was accepted. With problems listed, the player is told
        // that a new game starts; with none, there was simply no save, and the new game starts
        // without a notice.
        if (!result.text.empty()) {
            found = true;
            if (result.fromBackup) {
                engine::Log::Warning("Save: loaded the backup " + result.source);
                _saveNotices.push_back("Your save could not be read, so the game goes on from the backup " +
                                       result.source + ".");
            }
            if (!result.keptAside.empty())
                _saveNotices.push_back("The unreadable save was kept as " + result.keptAside + ".");
        } else if (!result.problems.empty()) {
            _saveNotices.push_back("Your save could not be read and there is no backup that can; a new game starts." +
                                   (result.keptAside.empty() ? std::string() : " The save was kept as " + result.keptAside + "."));
        }
    }
    if (found) {
        ApplySave(record);
    } else {
        StartNewGame();
    }
    // Must follow ApplySave or StartNewGame, since both replace loadData. Negative counts become
    // 0.
    if (ShopController* shop = ShopController::Instance) {
        shop->SetQty(ShopItemDiamond::restart, std::max(0, loadData.fastRestartsAmount));
        shop->SetQty(ShopItemDiamond::gold, std::max(0, loadData.lotsOfGoldAmount));
        shop->SetQty(ShopItemDiamond::autofinger, std::max(0, loadData.autofingerAmount));
    }
    // Fired last, so listeners see the finished state. The gold was put straight into its field,
    // so its displays have to be told here.
    ChangeLevelAction.Invoke();
    GoldUpdateAction.Invoke(_gold);
}

// Puts the record back by replaying levels, skills and relics through the objects, so that their
// effects build up again. Each part skips objects this scene does not have.
void GameController::ApplySave(const SaveData& data) {
    loadData = data;
    stats = loadData.stats;
    // From here on the counters may grant levels: the saved ones are known.
    achievementsController.Load(&loadData.achievementLevelsDictionary);
    // Numbers from the save are brought into range here: a level of 0 becomes 1 and negative kills
    // become 0.
    level = std::max(1, loadData.level);
    enemiesKilled = std::max(0, loadData.enemiesKilled);
    enemiesPerLevel = Const::enemiesPerLevel;
    // These three amounts bypass their setters, which keep lifetime statistics: the loaded
    // statistics already include them, and they would be counted again.
    _gold = std::max(0.0, Finite(loadData.gold));
    _relicGold = std::max(0.0, Finite(loadData.relicGold));
    _preRelicGold = std::max(0.0, Finite(loadData.preRelicGold));
    Diamond(std::max(0, loadData.diamond));
    if (relicController) relicController->AvailableRefreshes(std::max(0, loadData.availableRefreshes));
    tutorialPart = loadData.tutorialPart;
    if (bonusDPSController) bonusDPSController->LastActivation(ReadDate(loadData.dpsBonusActivated));

    // The argument is the number of levels to add, and the player's first level needs no purchase:
    // a saved level of 5 asks for 4 more.
    if (player && loadData.playerLevel > 1) player->LevelUp(loadData.playerLevel - 1, false);
    const auto powerUps = SavedPowerUps();
    // Stops at the shorter list, so a save with fewer entries leaves the remaining power-ups as
    // the reset left them.
    for (size_t i = 0; i < powerUps.size() && i < loadData.powerUps.size(); ++i) {
        if (!powerUps[i]) continue;
        // Levels are replayed one by one: a level no game reaches is not replayed for ever.
        SavePowerUp entry = loadData.powerUps[i];
        entry.level = std::clamp(entry.level, 0, 100000);
        // Reading the date and writing it back replaces a value out of range, so the power-up
        // receives one that can be converted.
        entry.lastUse = ReadDate(entry.lastUse).ToBinary();
        powerUps[i]->Load(entry);
    }
    const std::vector<Ally*> ships = alliesController.GetAllies();
    // Paired by position up to the shorter list. Unlike the player's, an ally's saved level is
    // added in full, because 0 means not bought.
    for (size_t i = 0; i < ships.size() && i < loadData.allies.size(); ++i) {
        Ally* ally = ships[i];
        const SaveAlly& saved = loadData.allies[i];
        if (saved.level > 0) ally->LevelUp(saved.level, false);
        for (size_t j = 0; j < ally->skills.size() && j < saved.skillLevels.size(); ++j) {
            // The applied check keeps a skill's effect from being added twice.
            if (saved.skillLevels[j] == 1 && !ally->skills[j]->applied) ally->skills[j]->Apply(false);
        }
    }

    // The relics, replayed free so that their effects (fewer enemies a level among them) apply once more
    // on top of the reset, and the HUD's strip of them.
    if (relicController) {
        std::vector<RelicController::SavedRelic> bought;
        for (const SaveRelic& r : loadData.relics) {
            // Kinds this game does not know are left out instead of failing the load.
            if (r.relicType < 0 || r.relicType >= RelicTypeCount) continue;
            const Relic* kind = relicController->Available(RelicType(r.relicType));
            // A kind with no maximum of its own is held at 1000000. With a maximum of 10, a saved
            // 12 becomes 10, and a saved 0 becomes 1 because the relic is owned.
            const int32_t limit = kind && kind->maxLevel > 0 ? kind->maxLevel : 1000000;
            bought.push_back({RelicType(r.relicType), std::clamp(r.level, 1, limit)});
        }
        std::vector<RelicType> offer;
        for (int32_t type : loadData.relicsToBuy)
            if (type >= 0 && type < RelicTypeCount) offer.push_back(RelicType(type));
        relicController->Load(bought, offer);
        if (uiController) {
            // Emptied first, or a second load in the same session would show relics twice.
            uiController->ClearRelics();
            for (Relic* relic : relicController->GetRelicsBought()) uiController->AddRelic(relic);
        }
    }

    // The boss was not reached in the saved level, or the game resumes waiting for it.
    preBossStage = false;
    // Comes after the relics, because they can lower enemiesPerLevel: 8 saved kills do not reach a
    // limit of 10 but do reach one of 8. The kill count is then drawn anew above the limit, so a
    // draw of 3 with a limit of 10 gives 13.
    if (enemiesKilled >= enemiesPerLevel) {
        preBossStage = true;
        enemiesKilled = enemiesPerLevel + engine::Random::Range(1, 7);
    }

    // The first dates were never confirmed by network time, so they are set again. With network
    // time at hand this moves lastPlayed to now, before the offline earnings below are worked out
    // from it.
    if (!stats.firstPlayOnline) SetInitialDates(false);
    // What needs network time: the offline earnings and the automatic finger's saved run.
    auto onNetworkTime = [this] {
        CalculateOfflineGold();
        if (AutoFinger::Instance)
            AutoFinger::Instance->Load(ReadDate(loadData.autofingerLastUse), loadData.autofingerDuration);
    };
    if (CustomDateTime::IsAvailable()) {
        onNetworkTime();
    } else {
        // Runs once: the handler drops its own connection, so later time answers do not pay the
        // offline gold again.
        _offlineOnTime = CustomDateTime::OnGetTime.Subscribe([this, onNetworkTime] {
            onNetworkTime();
            _offlineOnTime = {};
        });
    }
    PreRelicGoldUpdateAction.Invoke(_preRelicGold);
}

void GameController::StartNewGame() {
    // A blank record, so that nothing of an earlier game is carried over by the places in Save
    // that fall back on loadData.
    loadData = SaveData{};
    tutorialPart = loadData.tutorialPart;  // a new player starts the tutorial from its first part
    if (bonusDPSController) bonusDPSController->LastActivation(engine::DateTime::MinValue());
    SetInitialDates(true);
    // Nothing to load: the levels stay as they are (all 0 at the first start) and count from now.
    achievementsController.initialized = true;
}

// Only reads the time; the count is restarted by Save and Load.
double GameController::GetHoursPlayed() const {
    return std::max(0.0, (CustomDateTime::NowLocal() - startPlay).TotalHours());
}

// Counts the machine's own time (a fast-forward of the headless game is not time a crash could lose),
// looking once a second of the loop's unscaled time.
engine::Task GameController::Autosave() {
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        co_await engine::WaitForSecondsRealtime{1.0f};
        // Read again on each round, so a changed setting takes effect within about a second.
        // Values outside 5 to 3600 are held at the nearer end.
        const int seconds = std::clamp(engine::Settings::Shared().GetInt(AutosaveKey, DefaultAutosaveSeconds), 5, 3600);
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::seconds(seconds)) continue;
        // Moved on even when the game is not running, so a skipped save waits for a full new
        // interval.
        last = now;
        if (state == GameState::running) Save();
    }
}

// On the loop's unscaled time, so it keeps counting while game time stands still.
engine::Task GameController::CloudAutosave() {
    for (;;) {
        co_await engine::WaitForSecondsRealtime{CloudAutosaveSeconds};
        // While the game is not running the turn is skipped, and the next chance comes a full
        // interval later.
        if (state == GameState::running) CloudAutosaveAction.Invoke();
    }
}

// Changes only the record in memory; it reaches the file with the next Save. The time of day is
// dropped, so SetAlarms counts from the start of that day.
void GameController::SaveDailyBonusDate(int streak) {
    loadData.lastDailyBonus = CustomDateTime::Now().Date().ToBinary();
    loadData.dailyBonusStreak = streak;
}

void GameController::OnApplicationPause(bool paused) {
    engine::Log::Info(std::string("PAUSE: ") + (paused ? "True" : "False"));
    // Queued without waiting for the disk; only quitting waits.
    if (paused) Save();
}

void GameController::OnApplicationQuit() {
    SetAlarms();
    Save();
    // The process is about to end, so this waits until the writer is done with the save just
    // queued.
    if (_saveWriter) _saveWriter->Flush();
}

namespace {

// Decoding here is only a test that the save can be read. The line carries the stored envelope as
// it is, so the game importing it needs the same cipher settings.
bool ExportFromStore(const SaveStore& store, const std::string& passPhrase, std::string& line, std::string& error) {
    std::string text;
    if (!store.ReadCurrent(text, error)) return false;
    SaveData record;
    std::string why;
    if (!savefile::DecodeEnvelope(text, passPhrase, RelicNames(), record, why)) {
        error = "The save cannot be read (" + why + "), so it cannot be exported.";
        return false;
    }
    line = savefile::ExportLine(text, savefile::currentVersion);
    return true;
}

// The envelope of an exported line, checked down to its record; false and a sentence otherwise.
bool CheckImport(const std::string& line, const std::string& passPhrase, std::string& envelope, std::string& error) {
    // The decoded record is thrown away. Both import methods call this before they touch the save,
    // so a refused line changes nothing.
    if (!savefile::ImportLine(line, envelope, error)) return false;
    SaveData record;
    std::string why;
    if (!savefile::DecodeEnvelope(envelope, passPhrase, RelicNames(), record, why)) {
        error = "The exported save cannot be read by this game (" + why + ").";
        return false;
    }
    return true;
}

}  // namespace

// Works on the folder directly, without a writer thread, so it reads whatever was last written
// there.
bool GameController::ExportSaveFile(const std::string& folder, std::string& line, std::string& error) {
    const SaveStore store(folder, StoreOptions());
    return ExportFromStore(store, ReadCipherSettings(), line, error);
}

bool GameController::ImportSaveFile(const std::string& folder, const std::string& line, std::string& error) {
    std::string envelope;
    if (!CheckImport(line, ReadCipherSettings(), envelope, error)) {
        error += " The save stays as it was.";
        return false;
    }
    SaveStore store(folder, StoreOptions());
    std::string why;
    // Written on the calling thread, so success or failure is known before returning.
    if (!store.Write(envelope, why)) {
        error = "The imported save cannot be written (" + why + "); the save stays as it was.";
        return false;
    }
    return true;
}

bool GameController::ExportSave(std::string& line, std::string& error) {
    if (!_saveWriter) {
        error = "This game has no save folder.";
        return false;
    }
    // A running game is saved first so that the line holds the present state. Otherwise the file
    // is exported as it stands. The flush makes sure the newest write is the one read back.
    if (canSave && state == GameState::running) Save();
    _saveWriter->Flush();
    return ExportFromStore(*_saveStore, passPhrase, line, error);
}

// The order matters: check the line, save the current game, write the import, then load it. Each
// step that can refuse returns before the running game is replaced.
bool GameController::ImportSave(const std::string& line, std::string& error) {
    if (!_saveWriter) {
        error = "This game has no save folder.";
        return false;
    }
    std::string envelope;
    if (!CheckImport(line, passPhrase, envelope, error)) {
        error += " The current save stays as it was.";
        return false;
    }
    // The current save becomes a backup like at any save; then the imported one is played.
    if (canSave && state == GameState::running) Save();
    _saveWriter->Flush();  // written before the import replaces it, so it becomes save.json.1
    _saveWriter->Submit(envelope);
    // Leaves before LoadStart when the write failed, because the load would read the file and find
    // something other than the import.
    if (const SaveWriter::Result written = _saveWriter->Flush(); !written.ok) {
        error = "The imported save cannot be written (" + written.error + ").";
        return false;
    }
    // Called without bytes, so it reads the file just written.
    LoadStart();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// First dates and offline earnings

void GameController::SetInitialDates(bool newGame) {
    // UpdateInitialDates clears lastRestartIsOnline, so the flag has to be set after it. It is
    // true only for a new game begun with network time.
    if (CustomDateTime::IsAvailable()) {
        UpdateInitialDates();
        stats.lastRestartIsOnline = newGame;
        return;
    }
    // Device time fills in until the network answers. With firstPlayOnline false, a later load
    // tries again if no answer came in this session.
    const int64_t t = CustomDateTime::NowLocal().ToBinary();
    stats.lastRestartDate = t;
    stats.firstPlayDate = t;
    loadData.lastPlayed = t;
    stats.lastRestartIsOnline = false;
    stats.firstPlayOnline = false;
    // Replaces the device dates at the first answer and then disconnects, so later answers do not
    // move the dates.
    _initialDatesOnTime = CustomDateTime::OnGetTime.Subscribe([this] {
        UpdateInitialDates();
        _initialDatesOnTime = {};
    });
}

void GameController::UpdateInitialDates() {
    const engine::DateTime now = CustomDateTime::Now();
    const int64_t t = now.ToBinary();
    stats.lastRestartDate = t;
    stats.firstPlayDate = t;
    loadData.lastPlayed = t;
    // Yesterday, so that today's bonus does not count as collected.
    loadData.lastDailyBonus = now.Date().AddDays(-1).ToBinary();
    stats.lastRestartIsOnline = false;
    stats.firstPlayOnline = true;
}

// Estimates the kills the fleet would have made while away and turns them into gold at the average
// reward. The result is only offered; GetOfflineGold pays it.
void GameController::CalculateOfflineGold() {
    if (!CustomDateTime::IsAvailable()) return;
    const engine::DateTime now = CustomDateTime::Now();
    const engine::DateTime played = ReadDate(loadData.lastPlayed);
    engine::DateTime bonusEnd = ReadDate(loadData.dpsBonusActivated);
    // A stored 0 means the bonus was never activated, so no hours are added. An end still in the
    // future is cut to now, because only time already past can earn.
    if (loadData.dpsBonusActivated != 0) bonusEnd = bonusEnd.AddHours(Const::BonusDPSHours);
    if (now < bonusEnd) bonusEnd = now;

    const double t = (now - played).TotalSeconds();
    const double tc = std::min(t, double(Const::MaxHoursOfflineGold) * 3600.0);
    const double hp = Enemy::GetMaxHP(level);
    // Seconds per kill, never under 1.5: 600 health at 100 damage per second takes 6 s, while 100
    // health takes 1.5 s instead of 1. Without damage it is infinite, which makes the kills 0 and
    // avoids dividing by zero.
    const double perKill = loadData.lastDPS > 0 ? std::max(hp / loadData.lastDPS, 1.5) : std::numeric_limits<double>::infinity();
    const double kills = tc / perKill;
    const double share = (double(Const::goldMinPercent) + double(Const::goldMaxPercent)) / 2;
    const float c = Enemy::extraGoldChance;
    // The average over ordinary and extra-gold ships. With a chance of 0.05 and a multiplier of 1
    // it would be 0.95 + 0.5 = 1.45 times the ordinary reward.
    const double extra = double(1.0f - c) + double(c) * 10.0 * double(Enemy::extraGoldMultiplier);
    double gold = extra * (double(goldMultiplier) * (hp * kills * share)) * double(Const::offlineGoldMultiplier);
    const double bonus = std::min((bonusEnd - played).TotalSeconds(), double(Const::BonusDPSHours) * 3600.0);
    // The share of the time under the bonus earns 1.2 times as much. Away for 10000 s with 5000 s
    // of bonus, the factor is 0.6 - 0.5 + 1 = 1.1. Requiring t above 0 prevents a division by
    // zero.
    if (bonus > 0 && t > 0) gold *= bonus * 1.2 / t - bonus / t + 1;
    OfflineGold(Finite(gold));
}

void GameController::GetOfflineGold() {
    // Paid through the setter, so the statistics and displays follow. Clearing the offer
    // afterwards makes a second call add nothing.
    Gold(Gold() + _offlineGold);
    OfflineGold(0);
}

}  // namespace game
