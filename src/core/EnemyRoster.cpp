/*
 * Turns the template folders into a roster, tests whether a roster can be played, and trims
 * entries whose template is rejected. An entry's position carries its meaning, so building sorts
 * the names and trimming keeps the order of what stays. RemoveRejected and ValidateRoster take the
 * same kind of check, which rejects a path by throwing. Trimming can leave a list too short, so
 * validation has to come after it.
 */
#include "core/EnemyRoster.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "engine/NodeTemplate.h"

namespace game {

namespace fs = std::filesystem;

namespace {

constexpr const char* enemyFolder = "Enemy";

bool Hidden(const fs::path& path) { return path.filename().string().starts_with('.'); }

std::string Entry(size_t list, size_t index, const std::string& path) {
    return "list " + std::to_string(list) + " entry " + std::to_string(index) + " \"" + path + "\"";
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("Enemy roster: " + what); }

}  // namespace

std::vector<EnemyList> EnemyRoster::BuildEnemyList(const std::string& resourceDir) {
    const fs::path root = fs::path(resourceDir) / enemyFolder;
    std::error_code ec;
    // With the error code, a folder that cannot be examined counts as false instead of throwing a
    // filesystem error, so the caller gets the roster's own message.
    if (!fs::is_directory(root, ec)) Fail("\"" + root.string() + "\" is not a folder");

    std::vector<std::string> groups;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.is_directory() && !Hidden(entry.path())) groups.push_back(entry.path().filename().string());
    }
    std::sort(groups.begin(), groups.end());

    std::vector<EnemyList> roster;
    for (const auto& group : groups) {
        std::vector<std::string> models;
        for (const auto& entry : fs::directory_iterator(root / group)) {
            const fs::path& file = entry.path();
            if (entry.is_regular_file() && file.extension() == ".json" && !Hidden(file))
                models.push_back(file.stem().string());
        }
        // The first name in sorted order becomes entry 0, which in a zone is the boss; renaming a
        // file can therefore change the boss.
        std::sort(models.begin(), models.end());
        EnemyList list;
        for (const auto& model : models) list.list.push_back(std::string(enemyFolder) + "/" + group + "/" + model);
        // A group without models still adds its empty list, so the later zones keep their numbers
        // and ValidateRoster can name the empty one.
        roster.push_back(std::move(list));
    }
    return roster;
}

void EnemyRoster::ValidateRoster(const std::vector<EnemyList>& roster, int enemiesPerLevel,
                                 const TemplateCheck& checkTemplate) {
    // Also protects the conversion to size_t further down, where 0 - 1 would become a huge count.
    if (enemiesPerLevel < 1) Fail("a level needs at least 1 enemy, not " + std::to_string(enemiesPerLevel));
    if (roster.size() < 2)
        Fail("no zone list (list 0 holds the extra-gold ships, the zones follow it; the roster has " +
             std::to_string(roster.size()) + " list" + (roster.size() == 1 ? "" : "s") + ")");
    if (roster[0].list.size() < minExtraGoldEntries)
        Fail("list 0 (extra-gold ships) has " + std::to_string(roster[0].list.size()) + " entries, needs at least " +
             std::to_string(minExtraGoldEntries) + " (entries 1 to 4 are drawn)");

    // A set over all zones, so a path listed twice counts once: zones {a, x, y} and {b, y, z} give
    // three ordinaries, x, y and z, enough for a level of 4 enemies but not 5.
    std::set<std::string> ordinaries;
    for (size_t i = 1; i < roster.size(); ++i) {
        const auto& list = roster[i].list;
        if (list.empty()) Fail("zone list " + std::to_string(i) + " is empty: it has no boss (entry 0)");
        if (list.size() < 2) Fail("zone list " + std::to_string(i) + " has a boss but no ordinary enemies");
        ordinaries.insert(list.begin() + 1, list.end());
    }
    const size_t needed = static_cast<size_t>(enemiesPerLevel - 1);
    if (ordinaries.size() < needed)
        Fail("the zone lists hold " + std::to_string(ordinaries.size()) + " different ordinary enemies, but a level of " +
             std::to_string(enemiesPerLevel) + " enemies needs " + std::to_string(needed) +
             ": a zone could never be filled");

    // The shape of the roster is settled before this pass, so a misshapen one fails without
    // running checkTemplate, which may load files. Empty paths are refused even when no check is
    // given.
    for (size_t i = 0; i < roster.size(); ++i) {
        const auto& list = roster[i].list;
        for (size_t j = 0; j < list.size(); ++j) {
            if (list[j].empty()) Fail(Entry(i, j, list[j]) + ": the path is empty");
            if (!checkTemplate) continue;
            try {
                checkTemplate(list[j]);
            } catch (const std::exception& e) {
                // Template errors usually name the path already; say it once.
                const std::string reason = e.what();
                // Fail throws from inside the handler, so its exception leaves the function and
                // the first bad entry ends the validation.
                if (reason.find(list[j]) != std::string::npos)
                    Fail("list " + std::to_string(i) + " entry " + std::to_string(j) + ": " + reason);
                Fail(Entry(i, j, list[j]) + ": " + reason);
            }
        }
    }
}

// The check must hold a callable: an empty one throws std::bad_function_call, which the handler
// below would take for a rejection.
std::vector<std::string> EnemyRoster::RemoveRejected(std::vector<EnemyList>& roster, const TemplateCheck& check) {
    std::vector<std::string> removed;
    std::vector<EnemyList> kept;
    for (size_t i = 0; i < roster.size(); ++i) {
        EnemyList list;
        bool zoneLeftOut = false;
        for (size_t j = 0; j < roster[i].list.size() && !zoneLeftOut; ++j) {
            const std::string& path = roster[i].list[j];
            try {
                check(path);
                list.list.push_back(path);
                continue;
            } catch (const std::exception& e) {
                // Entries are named as the roster lists them, before anything was left out.
                const std::string entry = Entry(i, j, path) + ": " + e.what();
                // Only entry 0 of a zone takes its list with it; entry 0 of list 0 is dropped
                // alone. The loop then stops, so the zone's other entries are neither checked nor
                // reported.
                zoneLeftOut = i > 0 && j == 0;
                removed.push_back(entry + (zoneLeftOut ? "; its zone is left out of the game" : "; the ship is left out of the game"));
            }
        }
        if (!zoneLeftOut) kept.push_back(std::move(list));
    }
    // Replaced only after the loop, because the indices and path references used there belong to
    // the old roster. Zones behind one left out move down by one.
    roster = std::move(kept);
    return removed;
}

std::shared_ptr<engine::NodeTemplate> EnemyRoster::LoadEnemyTemplate(const std::string& path) {
    auto shipTemplate = engine::NodeTemplate::Load(path);
    if (!shipTemplate) throw std::runtime_error("no template \"" + path + "\" in the resources");
    if (!shipTemplate->ComponentData("Enemy"))
        throw std::runtime_error(shipTemplate->Source() + ": the template has no \"Enemy\" component");
    return shipTemplate;
}

}  // namespace game
