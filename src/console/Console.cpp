#include "console/Console.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "scene/GameScene.h"
#include "engine/RecordJson.h"
#include "engine/Settings.h"
#include "engine/Widget.h"
#include "engine/WidgetButton.h"
#include "ships/Ally.h"
#include "ships/AlliesController.h"
#include "ships/Player.h"
#include "ui/UIController.h"
#include "ui/UIShip.h"
#include "ui/UITabs.h"

namespace game {

using Json = nlohmann::ordered_json;

namespace {

std::string Error(const std::string& message) { return Json{{"error", message}}.dump(); }

std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool ParseLong(std::string_view text, long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool ParseDouble(std::string_view text, double& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

bool ParseFlag(std::string_view text, bool& out) {
    if (text == "0") { out = false; return true; }
    if (text == "1") { out = true; return true; }
    return false;
}

// An ally's index as the console names it (0 for the first ally); false when there is no such ally.
bool ParseAllyIndex(std::string_view text, const GameController& gc, size_t& out) {
    long index = 0;
    if (!ParseLong(text, index) || index < 0 || static_cast<size_t>(index) >= gc.allies.size()) return false;
    out = static_cast<size_t>(index);
    return true;
}

std::string AllyRange(const GameController& gc) {
    if (gc.allies.empty()) return "(there are no allies)";
    return "from 0 to " + std::to_string(gc.allies.size() - 1);
}

Json AllyState(const Ally& ally) {
    Json skills = Json::array();
    for (const auto& skill : ally.skills) skills.push_back(skill->applied);
    return Json{{"level", ally.level},
                {"damage", ally.damage},
                {"dps", ally.GetDPS()},
                {"shotsPerSecond", ally.shotsPerSecond},
                {"levelUpCost", ally.levelUpCost},
                {"active", ally.active},
                {"skills", skills}};
}

// A widget by its path from the HUD's root ("HUD/TabBar/AlliesTabButton"); the root's own name may be
// left out ("TabBar/AlliesTabButton").
engine::Widget* FindWidget(engine::Widget& root, std::string_view path) {
    if (engine::Widget* w = root.Lookup(path)) return w;
    return path.empty() ? nullptr : root.Find(path);
}

// Why a widget cannot be pressed, or empty when it can.
std::string PressRefusal(engine::Widget* w, std::string_view path) {
    const std::string name(path);
    if (!w) return "no widget at " + name;
    if (w->Kind() != engine::WidgetKind::Button && w->Kind() != engine::WidgetKind::Toggle)
        return name + " is a " + std::string(engine::Widget::KindName(w->Kind())) + ", not a button";
    if (!w->VisibleInHierarchy()) return name + " is hidden";
    if (!w->EnabledInHierarchy()) return name + " is disabled";
    return {};
}

const char* StageName(const GameController& gc) {
    if (gc.warping) return "warp";
    if (gc.timedStage) return "boss";
    if (gc.preBossStage) return "preBoss";
    return "ordinary";
}

}  // namespace

Console::Console(GameScene& scene, std::function<void(long)> advanceFrames, double frameStep)
    : _scene(scene), _advance(std::move(advanceFrames)), _frameStep(frameStep) {}

std::string Console::State() const {
    const GameController& gc = *_scene.controller;
    Json j;
    j["level"] = gc.level;
    j["enemiesKilled"] = gc.enemiesKilled;
    j["enemiesPerLevel"] = gc.enemiesPerLevel;
    j["gold"] = gc.Gold();
    j["relicGold"] = gc.RelicGold();
    j["preRelicGold"] = gc.PreRelicGold();
    j["diamond"] = gc.Diamond();
    j["stage"] = StageName(gc);
    j["timeRemaining"] = gc.timedStage ? gc.timeRemaining : 0.0f;
    j["damageEnabled"] = gc.damageEnabled;
    if (const Enemy* e = gc.enemy(); e && !gc.warping) {
        j["enemy"] = Json{{"hitPoints", e->hitPoints},
                          {"maxHitPoints", e->maxHitPoints},
                          {"goldReward", e->goldReward},
                          {"preRelicGoldReward", e->preRelicGoldReward},
                          {"isBoss", e->isBoss},
                          {"isExtraGold", e->isExtraGold},
                          {"path", e->path}};
    } else {
        j["enemy"] = nullptr;
    }
    j["zone"] = gc.enemyZone;
    const Player& p = *_scene.player;
    j["player"] = Json{{"level", p.level},
                       {"damage", p.damage},
                       {"baseDamage", p.baseDamage},
                       {"levelUpCost", p.levelUpCost},
                       {"critChance", p.critChance},
                       {"critDamage", p.critDamage}};
    Json allies = Json::array();
    for (const Ally* ally : gc.allies) allies.push_back(AllyState(*ally));
    j["allies"] = allies;
    j["totalDps"] = gc.alliesController.totalDps;
    j["stats"] = gc.stats;
    Json clock{{"available", CustomDateTime::IsAvailable()}, {"queries", CustomDateTime::QueryCount()}};
    if (CustomDateTime::IsAvailable()) clock["now"] = CustomDateTime::Now().ToIso8601();
    j["clock"] = clock;
    return j.dump();
}

std::string Console::Execute(std::string_view line) {
    const auto words = Split(line);
    if (words.empty()) return Error("empty command");
    const std::string_view cmd = words[0];
    const size_t argc = words.size() - 1;
    GameController& gc = *_scene.controller;
    Player& player = *_scene.player;

    try {
        if (cmd == "state") {
            if (argc) return Error("state takes no arguments");
            return State();
        }
        if (cmd == "tap") {
            long n = 1;
            if (argc > 1 || (argc == 1 && (!ParseLong(words[1], n) || n < 1 || n > 100000)))
                return Error("usage: tap [N] with N from 1 to 100000");
            long fired = 0;
            for (long i = 0; i < n; ++i) {
                if (gc.damageEnabled) ++fired;
                player.Shoot(true);
            }
            return Json{{"taps", n}, {"fired", fired}}.dump();
        }
        if (cmd == "advance") {
            double seconds = 0;
            if (argc != 1 || !ParseDouble(words[1], seconds) || seconds < 0 || seconds > 366.0 * 24 * 3600)
                return Error("usage: advance SECONDS (0 to one year)");
            const long frames = static_cast<long>(std::ceil(seconds / _frameStep - 1e-9));
            _advance(frames);
            return Json{{"advanced", frames * _frameStep}, {"frames", frames}}.dump();
        }
        if (cmd == "buy" && argc >= 1 && words[1] == "ally") {
            size_t index = 0;
            long n = 0;
            if (argc != 3 || !ParseAllyIndex(words[2], gc, index) || !ParseLong(words[3], n) || n < 1 || n > 1000000)
                return Error("usage: buy ally I N with I " + AllyRange(gc) + " and N from 1 to 1000000");
            Ally& ally = *gc.allies[index];
            // As in the ally's panel, a purchase stops at the next evolution level, and the evolution (the
            // level bought there, at five times the price) is bought on its own.
            if (ally.AtEvolution() && n != 1)
                return Error("ally " + std::to_string(index) + " is at level " + std::to_string(ally.level) +
                             ": its evolution is bought alone (buy ally " + std::to_string(index) + " 1)");
            if (n > ally.MostLevelsAtOnce())
                return Error("ally " + std::to_string(index) + " evolves at level " + std::to_string(ally.evolveLevelUp) +
                             ": buy at most " + std::to_string(ally.LevelsToEvolution()) + " levels now");
            const int before = ally.level;
            const double price = BaseShip::SumLevelCost(ally.levelUpPercent, static_cast<int>(n), ally.levelUpCost);
            // Bought through the ally's panel when there is one, so the panels follow as they do for a
            // click: the "new" marker goes, and a first purchase lists the next ally.
            UIShip* panel = nullptr;
            if (_scene.ui && index < _scene.ui->Tabs().AllyPanels().size()) panel = _scene.ui->Tabs().AllyPanels()[index].get();
            if (panel) panel->LevelUp(static_cast<int>(n));
            else ally.LevelUp(static_cast<int>(n), true);
            const bool bought = ally.level != before;
            if (bought && before == 0 && _scene.ui) _scene.ui->Tabs().ShowShipPanels();
            return Json{{"bought", bought}, {"price", price}, {"level", ally.level}, {"gold", gc.Gold()}}.dump();
        }
        if (cmd == "skill") {
            size_t index = 0;
            long j = 0;
            if (argc != 2 || !ParseAllyIndex(words[1], gc, index) || !ParseLong(words[2], j) || j < 0 || j > 9)
                return Error("usage: skill I J with I " + AllyRange(gc) + " and J from 0 to 9");
            Ally& ally = *gc.allies[index];
            if (static_cast<size_t>(j) >= ally.skills.size()) return Error("this ally has no skill " + std::to_string(j));
            Skill& skill = *ally.skills[static_cast<size_t>(j)];
            // The skill's panel offers it once the ally has its level and the gold suffices.
            const bool bought = skill.Buy();
            return Json{{"bought", bought},
                        {"cost", skill.cost},
                        {"levelRequired", skill.levelRequired},
                        {"skillType", SkillTypeName(skill.skillType)},
                        {"value", skill.value},
                        {"gold", gc.Gold()}}
                .dump();
        }
        if (cmd == "buy") {
            long n = 0;
            if (argc != 2 || words[1] != "player" || !ParseLong(words[2], n) || n < 1 || n > 1000000)
                return Error("usage: buy player N or buy ally I N, with N from 1 to 1000000");
            const int before = player.level;
            const double price = BaseShip::SumLevelCost(player.levelUpPercent, static_cast<int>(n), player.levelUpCost);
            player.LevelUp(static_cast<int>(n), true);
            const bool bought = player.level != before;
            return Json{{"bought", bought}, {"price", price}, {"level", player.level}, {"gold", gc.Gold()}}.dump();
        }
        if (cmd == "boss") {
            if (argc) return Error("boss takes no arguments");
            const bool ok = gc.preBossStage && !gc.warping;
            if (ok) gc.StartBossStage();
            return Json{{"ok", ok}, {"stage", StageName(gc)}}.dump();
        }
        if (cmd == "leaveboss") {
            if (argc) return Error("leaveboss takes no arguments");
            const bool ok = gc.timedStage;
            if (ok) gc.StartPreBossStage();
            return Json{{"ok", ok}, {"stage", StageName(gc)}}.dump();
        }
        if (cmd == "set") {
            double value = 0;
            if (argc != 2 || !ParseDouble(words[2], value)) return Error("usage: set gold|relicGold|preRelicGold|diamond VALUE");
            const std::string_view what = words[1];
            if (what == "gold") gc.Gold(value);
            else if (what == "relicGold") gc.RelicGold(value);
            else if (what == "preRelicGold") gc.PreRelicGold(value);
            else if (what == "diamond") {
                if (value != std::floor(value) || std::fabs(value) > 2147483647.0) return Error("diamond must be a whole 32-bit number");
                gc.Diamond(static_cast<int>(value));
            } else {
                return Error("usage: set gold|relicGold|preRelicGold|diamond VALUE");
            }
            return Json{{"gold", gc.Gold()}, {"relicGold", gc.RelicGold()}, {"preRelicGold", gc.PreRelicGold()}, {"diamond", gc.Diamond()}}.dump();
        }
        if (cmd == "format") {
            double value = 0;
            if (argc != 1 || !ParseDouble(words[1], value)) return Error("usage: format NUMBER");
            return Json{{"text", NumberFormatter::Format(value)}}.dump();
        }
        if (cmd == "notation") {
            long n = 0;
            if (argc != 1 || !ParseLong(words[1], n) || n < 0 || n > 2) return Error("usage: notation 0|1|2");
            NumberFormatter::style = static_cast<NumberFormatter::Style>(n);
            engine::Settings::Shared().SetInt("Notation", static_cast<int>(n));
            engine::Settings::Shared().Save();
            MessageSystem::SendMessage(MessageType::NotationChange, nullptr, false);
            gc.GoldUpdateAction.Invoke(gc.Gold());
            gc.PreRelicGoldUpdateAction.Invoke(gc.PreRelicGold());
            gc.RelicGoldUpdateAction.Invoke(gc.RelicGold());
            return Json{{"notation", n}}.dump();
        }
        if (cmd == "formattime") {
            long seconds = 0;
            bool hours = false, pad = false;
            if (argc != 3 || !ParseLong(words[1], seconds) || seconds < 0 || seconds > 2147483647 || !ParseFlag(words[2], hours) ||
                !ParseFlag(words[3], pad))
                return Error("usage: formattime SECONDS HOURS PADMINUTES (flags 0 or 1)");
            return Json{{"text", NumberFormatter::FormatTime(static_cast<int>(seconds), hours, pad)}}.dump();
        }
        if (cmd == "ui") {
            if (argc > 1) return Error("usage: ui [PATH]");
            engine::Widget& root = _scene.ui->Root();
            engine::Widget* w = argc ? FindWidget(root, words[1]) : &root;
            if (!w) return Error("no widget at " + std::string(words[1]));
            return w->Describe().dump();
        }
        if (cmd == "press") {
            if (argc != 1) return Error("usage: press PATH");
            engine::Widget* w = FindWidget(_scene.ui->Root(), words[1]);
            if (std::string refusal = PressRefusal(w, words[1]); !refusal.empty()) return Error(refusal);
            auto* button = static_cast<engine::WidgetButton*>(w);
            const bool clicked = button->Click();
            return Json{{"pressed", w->Path()}, {"clicked", clicked}, {"widget", w->Describe()}}.dump();
        }
        if (cmd == "hold") {
            double seconds = 0;
            if (argc != 2 || !ParseDouble(words[2], seconds) || seconds < 0 || seconds > 3600)
                return Error("usage: hold PATH SECONDS (0 to 3600)");
            engine::Widget* w = FindWidget(_scene.ui->Root(), words[1]);
            if (std::string refusal = PressRefusal(w, words[1]); !refusal.empty()) return Error(refusal);
            const uint64_t id = w->Id();
            const std::string path = w->Path();
            auto* button = static_cast<engine::WidgetButton*>(w);
            if (!button->Press()) return Error(path + " is already held");
            const long frames = static_cast<long>(std::ceil(seconds / _frameStep - 1e-9));
            _advance(frames);
            // The game went on meanwhile: the widget may be gone, hidden or disabled by now.
            engine::Widget* after = FindWidget(_scene.ui->Root(), path);
            if (!after || after->Id() != id)
                return Json{{"held", path}, {"frames", frames}, {"clicked", false}, {"widget", nullptr}}.dump();
            const bool clicks = after->Interactive();
            button->Release(true);
            return Json{{"held", path}, {"frames", frames}, {"clicked", clicks}, {"widget", after->Describe()}}.dump();
        }
        if (cmd == "quit") {
            _quit = true;
            return Json{{"quit", true}}.dump();
        }
    } catch (const std::exception& e) {
        return Error(e.what());
    }
    return Error("unknown command: " + std::string(cmd));
}

}  // namespace game
