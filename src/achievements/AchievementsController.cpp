/*
 * Turns running counters into achievement levels and diamond payouts. The constructor fills both
 * maps with one entry per type from the static tables, the names and the identifiers file, so
 * later lookups by a valid type succeed. CheckAchievement does nothing until Load sets
 * initialized; after that it compares the value with the threshold at the current level and calls
 * GrantAchievement until one is not met. The number in achievementLevels is the shared state: it
 * is both how many levels are reached and the index of the next threshold, reward and identifier.
 * The display getters work from the same index.
 */
#include "achievements/AchievementsController.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/NumberFormatter.h"
#include "core/GameController.h"
#include "core/Stats.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "ui/UIInfoController.h"

namespace game {

namespace {

// Indexed by the enum's numeric value, so the order must follow AchievementType. The same strings
// are the keys in the identifiers file and the tail of the sprite names, so renaming one here
// changes both lookups.
constexpr std::string_view Names[AchievementTypeCount] = {"totalGold",    "totalRelicGold",  "topLevel", "enemiesKilled",
                                                          "bossesKilled", "extraGoldKilled", "taps",     "criticals",
                                                          "restarts",     "timedBonus"};

struct Table {
    std::array<AchievementValue, AchievementLevelCount> thresholds;
    std::string_view description;
};

// The thresholds keep the numeric kind of the counter they follow.
const std::array<Table, AchievementTypeCount>& Tables() {
    // Rows stand in enum order, like Names. The casts matter: the type of each number picks the
    // variant alternative, and a row whose kind differs from its counter's makes Compare throw, so
    // that type would not be granted.
    static const std::array<Table, AchievementTypeCount> tables = {{
        {{1000.0, 1e12, 1e24, 1e48, 1e96}, "ATotalGold"},
        {{10.0, 100.0, 1000.0, 50000.0, 500000.0}, "ATotalRelicGold"},
        {{int32_t(10), int32_t(100), int32_t(200), int32_t(500), int32_t(1000)}, "ATopLevel"},
        {{uint32_t(100), uint32_t(1000), uint32_t(10000), uint32_t(100000), uint32_t(1000000)}, "AEnemiesKilled"},
        {{uint32_t(10), uint32_t(100), uint32_t(1000), uint32_t(10000), uint32_t(100000)}, "ABossesKilled"},
        {{uint32_t(10), uint32_t(100), uint32_t(10000), uint32_t(1000000), uint32_t(100000000)}, "AExtraGoldKilled"},
        {{uint64_t(100), uint64_t(1000), uint64_t(100000), uint64_t(500000), uint64_t(1000000)}, "ATaps"},
        {{uint64_t(10), uint64_t(100), uint64_t(10000), uint64_t(100000), uint64_t(10000000)}, "ACriticals"},
        {{int32_t(10), int32_t(20), int32_t(50), int32_t(100), int32_t(200)}, "ARestarts"},
        {{uint64_t(10), uint64_t(100), uint64_t(500), uint64_t(1000), uint64_t(10000)}, "ATimedBonus"},
    }};
    return tables;
}

// The enum has a fixed underlying type, so a cast integer outside 0 to 9 is a legal value and has
// to be caught before it indexes a table.
bool Valid(AchievementType type) {
    const auto i = static_cast<int>(type);
    return i >= 0 && i < AchievementTypeCount;
}

}  // namespace

std::string_view AchievementTypeName(AchievementType type) {
    return Valid(type) ? Names[static_cast<int>(type)] : std::string_view("unknown");
}

// The match is exact, including case, and type keeps its old value when false is returned.
bool ParseAchievementType(std::string_view name, AchievementType& type) {
    for (int i = 0; i < AchievementTypeCount; ++i) {
        if (Names[i] == name) {
            type = AchievementType(i);
            return true;
        }
    }
    return false;
}

AchievementsController::AchievementsController(GameController* owner) : _owner(owner) {
    // Stays fifty empty strings when ReadIdentifiers throws: the assignment happens only after the
    // whole file was accepted, so one bad entry leaves no half-filled table.
    std::array<std::array<std::string, AchievementLevelCount>, AchievementTypeCount> codes{};
    try {
        codes = ReadIdentifiers();
    } catch (const std::exception& e) {
        // Without them the levels are still granted and paid; only the game services miss the reports.
        engine::Log::Warning(std::string("Achievements: ") + e.what());
    }
    // Gives both maps an entry for each type, which the at() calls in CheckAchievement,
    // GrantAchievement and Info depend on.
    for (int i = 0; i < AchievementTypeCount; ++i) {
        const auto type = AchievementType(i);
        achievementLevels[type] = 0;
        AchievementInfo info;
        info.type = type;
        info.sprite = std::string(SpritePrefix) + std::string(Names[i]);
        info.thresholds = Tables()[size_t(i)].thresholds;
        info.description = std::string(Tables()[size_t(i)].description);
        info.googleCode = codes[size_t(i)];
        achievementsInfo[type] = std::move(info);
    }
}

std::array<std::array<std::string, AchievementLevelCount>, AchievementTypeCount> AchievementsController::ReadIdentifiers() {
    // Used for the error messages alone; an unresolved path falls back to the configured one so
    // the message still names something.
    const std::string file = engine::Resources::ResolveFile(IdentifiersPath).value_or(std::string(IdentifiersPath));
    const auto text = engine::Resources::LoadText(IdentifiersPath);
    if (!text) throw std::runtime_error(file + ": missing");
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value and gets the same error as a document that is no object.
    const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error(file + ": not a JSON object");
    const auto found = doc.find("achievements");
    if (found == doc.end() || !found->is_object()) throw std::runtime_error(file + ": no \"achievements\" object");
    std::array<std::array<std::string, AchievementLevelCount>, AchievementTypeCount> codes{};
    for (int i = 0; i < AchievementTypeCount; ++i) {
        const std::string name(Names[i]);
        const auto entry = found->find(name);
        if (entry == found->end()) throw std::runtime_error(file + ": achievements." + name + " is missing");
        if (!entry->is_array() || entry->size() != AchievementLevelCount)
            throw std::runtime_error(file + ": achievements." + name + " must list five identifiers");
        for (int level = 0; level < AchievementLevelCount; ++level) {
            const auto& code = (*entry)[size_t(level)];
            if (!code.is_string() || code.get<std::string>().empty())
                throw std::runtime_error(file + ": achievements." + name + "[" + std::to_string(level) + "] must be a text");
            codes[size_t(i)][size_t(level)] = code.get<std::string>();
        }
    }
    return codes;
}

bool AchievementsController::Compare(const AchievementValue& value, const AchievementValue& threshold) {
    return AchievementValue::Compare(value, threshold);
}

void AchievementsController::CheckAchievement(AchievementValue value, AchievementType type) {
    // Checks made before Load are dropped, not queued; the next check after it catches up, because
    // counters are compared as totals.
    if (!initialized || !Valid(type)) return;
    const AchievementInfo& info = achievementsInfo.at(type);
    // One change can cross several levels. With enemiesKilled at level 0 and a value of 1500, 100
    // and 1000 are met and granted, 10000 is not, and the type ends at level 2. Each grant raises
    // the level by one, which is what moves the loop on.
    while (achievementLevels[type] < AchievementLevelCount) {
        bool reached = false;
        try {
            reached = Compare(value, info.thresholds[size_t(achievementLevels[type])]);
        } catch (const std::invalid_argument& e) {
            // The first threshold can speak for the row because a row holds a single kind.
            engine::Log::Error("Achievements: " + std::string(e.what()) + ": " + std::string(AchievementTypeName(type)) +
                               " counts in " + std::string(AchievementValue::KindName(info.thresholds[0].GetKind())) +
                               ", was given " + std::string(AchievementValue::KindName(value.GetKind())));
            return;
        }
        if (!reached) return;
        GrantAchievement(type);
    }
}

void AchievementsController::GrantAchievement(AchievementType type) {
    if (!Valid(type)) return;
    // Zero-based index of the level now being reached: a type at level 2 is paid diamondReward[2],
    // 10 diamonds, and is stored as 3.
    const int level = achievementLevels[type];
    if (level >= AchievementLevelCount) return;
    AchievementGrantedAction.Invoke(type);
    // The identifier is an empty string if the identifiers file could not be read; listeners still
    // get the call.
    GrantAchievementAction.Invoke(achievementsInfo.at(type).googleCode[size_t(level)], 100.0);
    const int diamonds = diamondReward[size_t(level)];
    // Without an owner nothing is shown or paid, but the events fire and the level still rises.
    if (_owner) {
        if (_owner->uiInfoController) _owner->uiInfoController->ShowDiamond(diamonds);
        _owner->Diamond(_owner->Diamond() + diamonds);
    }
    // Stored last, so GetLevel and GetDiamondsAmount still answer for the level being granted
    // while the listeners and the toast run.
    achievementLevels[type] = level + 1;
}

int AchievementsController::GetLevel(AchievementType type) const {
    const auto found = achievementLevels.find(type);
    return found == achievementLevels.end() ? 0 : found->second;
}

int AchievementsController::GetDiamondsAmount(AchievementType type) const {
    const int level = GetLevel(type);
    return level < AchievementLevelCount ? diamondReward[size_t(level)] : 0;
}

const AchievementsController::AchievementInfo& AchievementsController::Info(AchievementType type) const {
    // An invalid type answers with the totalGold entry, so there is always an object to return a
    // reference to.
    return achievementsInfo.at(Valid(type) ? type : AchievementType::totalGold);
}

const std::string& AchievementsController::GetAchievementDescriptionWord(AchievementType type) const {
    return Info(type).description;
}

const std::string& AchievementsController::GetAchievementSprite(AchievementType type) const { return Info(type).sprite; }

const AchievementValue& AchievementsController::NextThreshold(AchievementType type) const {
    // At level 5 the index would be one past the end; the min holds it at 4, the last threshold.
    return Info(type).thresholds[size_t(std::min(GetLevel(type), AchievementLevelCount - 1))];
}

std::string AchievementsController::GetAchievementDescriptionValue(AchievementType type) const {
    return NumberFormatter::Format(NextThreshold(type).ToDouble());
}

// The kind of the result follows the type of the Stats field through the implicit constructors, so
// changing a field's type means changing its row in Tables as well.
AchievementValue AchievementsController::CounterOf(const Stats& stats, AchievementType type) {
    switch (type) {
        case AchievementType::totalGold: return stats.gold;
        case AchievementType::totalRelicGold: return stats.relicGold;
        case AchievementType::topLevel: return stats.topLevel;
        case AchievementType::enemiesKilled: return stats.enemyKills;
        case AchievementType::bossesKilled: return stats.bossKills;
        case AchievementType::extraGoldKilled: return stats.extraGoldKills;
        case AchievementType::taps: return stats.taps;
        case AchievementType::criticals: return stats.criticals;
        case AchievementType::restarts: return stats.restarts;
        case AchievementType::timedBonus: return stats.timedBonus;
    }
    // Reached for a value outside the enum; the result is the default 0.0 of kind double.
    return {};
}

std::string AchievementsController::GetAchievementProgress(AchievementType type) const {
    if (GetLevel(type) >= AchievementLevelCount) return {};
    // A controller without an owner reports the progress of default statistics.
    const Stats stats = _owner ? _owner->stats : Stats{};
    return NumberFormatter::Format(CounterOf(stats, type).ToDouble()) + "/" + GetAchievementDescriptionValue(type);
}

// Null means no saved levels and still opens the gate. Types missing from the map keep the level
// they have. Levels are clamped to 0 to 5 because they index the arrays, so a saved 7 becomes 5
// and -1 becomes 0. Nothing is granted here; that waits for the next CheckAchievement.
void AchievementsController::Load(const std::map<AchievementType, int32_t>* levelsData) {
    if (levelsData) {
        for (const auto& [type, level] : *levelsData)
            if (Valid(type)) achievementLevels[type] = std::clamp(level, 0, AchievementLevelCount);
    }
    initialized = true;
}

}  // namespace game
