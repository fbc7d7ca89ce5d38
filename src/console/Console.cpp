/*
 * Turns one line of text into one line of JSON: Execute refuses an overlong line, Run splits it
 * into words, finds the first table entry whose name words match and calls its handler with the
 * words left over. Handlers act on the live scene, largely through the panels and controllers a
 * click would reach, and pass their result to Answer. A wrong form is signalled by throwing
 * UsageError, which Run turns into the command's usage text; other exceptions become error
 * answers. Frames are played only by the advance and hold commands, through the callback given to
 * the constructor.
 */
#include "console/Console.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "bonuses/BonusDPSController.h"
#include "bonuses/TimedBonus.h"
#include "bonuses/TimedBonusController.h"
#include "bonuses/DailyBonusController.h"
#include "common/MessageSystem.h"
#include "common/NumberFormatter.h"
#include "core/Const.h"
#include "console/ConsoleText.h"
#include "console/LineReader.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "core/SaveStore.h"
#include "engine/DurableFile.h"
#include "presentation/CameraMath.h"
#include "presentation/WarpFXController.h"
#include "scene/GameScene.h"
#include "services/DesktopServices.h"
#include "services/GameServices.h"
#include "services/ServiceIds.h"
#include "engine/RecordJson.h"
#include "engine/Settings.h"
#include "engine/Widget.h"
#include "powerups/PowerUp.h"
#include "powerups/AutoFinger.h"
#include "powerups/Restart.h"
#include "engine/WidgetButton.h"
#include "engine/WidgetText.h"
#include "lang/LanguageCode.h"
#include "lang/LanguageSet.h"
#include "ships/Ally.h"
#include "ships/AlliesController.h"
#include "relics/Relic.h"
#include "relics/RelicController.h"
#include "ships/Player.h"
#include "ui/InterfaceScale.h"
#include "ui/UIAdBonus.h"
#include "shop/ShopController.h"
#include "shop/ShopItem.h"
#include "ui/UIDailyBonus.h"
#include "ui/UIShop.h"
#include "ui/UIController.h"
#include "ui/UIRelicShop.h"
#include "ui/UIRestart.h"
#include "ui/UISettingsKeys.h"
#include "ui/UIPowerUp.h"
#include "ui/UIPowerUps.h"
#include "ui/UIShip.h"
#include "ui/UIStats.h"
#include "ui/TutorialObjects.h"
#include "ui/UITabs.h"

namespace game {

using Json = nlohmann::ordered_json;

namespace {

// Numbers that overflowed (a price past the largest double) would print as null: they show as the
// largest finite number of their sign instead, so every number in an answer is one.
void KeepFinite(Json& j) {
    // Only floating-point values can be infinite or NaN, so integers, texts and booleans pass
    // untouched. NaN has no sign to keep and becomes 0; a price that overflowed to infinity
    // becomes DBL_MAX, about 1.8e308.
    if (j.is_number_float()) {
        const double value = j.get<double>();
        if (std::isnan(value)) j = 0.0;
        else if (std::isinf(value)) j = value > 0 ? DBL_MAX : -DBL_MAX;
    } else if (j.is_structured()) {
        // Iterating by reference over an object yields its values, over an array its elements, so
        // the recursion corrects nested numbers in place at every depth.
        for (Json& item : j) KeepFinite(item);
    }
}

// Every answer goes out through here: finite numbers, and text that is UTF-8 whatever came in (a bad
// byte that slipped through is replaced rather than ending the game).
std::string Answer(Json j) {
    KeepFinite(j);
    // An indent of -1 prints without line breaks, and breaks inside texts are escaped, so an
    // answer is one line whatever it holds.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The failure form of an answer: an object whose only key is "error". Commands that were
// understood but refused by the game's rules mostly answer with their own false field and a
// "reason" instead, so a caller can tell the two apart.
std::string Error(const std::string& message) { return Answer(Json{{"error", ConsoleText::ValidUtf8(message)}}); }

// A word of the command line as an error message repeats it: valid UTF-8, and never more than a prefix.
std::string Echoed(std::string_view word) { return ConsoleText::Echo(word); }

// Cuts the line at whitespace into views, without copying: the words are valid only as long as the
// line's own buffer. A run of spaces counts as one separator, so "buy  ally 0 5" gives four words,
// and a blank line gives none.
std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // The casts to unsigned char around this matter: bytes of non-ASCII UTF-8 text are
        // negative where char is signed, and std::isspace is undefined for such values.
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // After trailing spaces the scan arrives here with i equal to start; the test keeps an
        // empty word out of the list.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Reads a decimal whole number, independent of the locale. The second condition demands that the
// whole word was used, so "12x" fails, as do a leading '+', an empty word and a value too large
// for long. Callers must look at the result before using out: "12x" has already written 12 there.
bool ParseLong(std::string_view text, long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// As ParseLong, for decimals and exponents such as "1e30". std::from_chars also accepts "inf" and
// "nan", which the isfinite test turns away; "1e999" fails earlier, as out of range.
bool ParseDouble(std::string_view text, double& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Takes exactly "0" or "1"; "true" or "01" is refused and leaves out as it was.
bool ParseFlag(std::string_view text, bool& out) {
    if (text == "0") { out = false; return true; }
    if (text == "1") { out = true; return true; }
    return false;
}

// An ally's index as the console names it (0 for the first ally). A number that names no ally is not a
// usage error but an error of its own, which tells the range.
size_t AllyIndex(std::string_view text, const GameController& gc) {
    // Two kinds of failure leave this function: a word that is no number throws UsageError, so Run
    // answers with the usage, while a number out of range throws runtime_error, whose text Run
    // passes on. The returned index is within gc.allies.
    long index = 0;
    if (!ParseLong(text, index)) throw Console::UsageError{};
    if (index < 0 || static_cast<size_t>(index) >= gc.allies.size()) {
        // The empty list needs its own text: size() - 1 is unsigned and would wrap to a huge
        // number there.
        const std::string range =
            gc.allies.empty() ? "there are no allies" : "allies go from 0 to " + std::to_string(gc.allies.size() - 1);
        throw std::runtime_error("there is no ally " + std::to_string(index) + ": " + range);
    }
    return static_cast<size_t>(index);
}

// The whole number in text within [low, high]; a usage error otherwise.
long LongArg(std::string_view text, long low, long high) {
    // Both bounds are inclusive. Callers that cast the result to int rely on high lying within
    // int's range, so a wider limit has to be checked against those casts.
    long value = 0;
    if (!ParseLong(text, value) || value < low || value > high) throw Console::UsageError{};
    return value;
}

double DoubleArg(std::string_view text, double low, double high) {
    // Bounds are inclusive here too. The range test alone would let NaN through, since every
    // comparison with it is false; ParseDouble has refused it before.
    double value = 0;
    if (!ParseDouble(text, value) || value < low || value > high) throw Console::UsageError{};
    return value;
}

void ArgCount(Console::Args args, size_t low, size_t high) {
    // Handlers call this before they index args, so args[0] up to args[low - 1] exist afterwards.
    // A handler that takes optional words must still test size() for those above low.
    if (args.size() < low || args.size() > high) throw Console::UsageError{};
}

Json Describe(const Console::Command& command) {
    // One entry of the help list. The texts come straight from the command table, so help and the
    // usage errors show the same wording.
    return Json{{"name", command.name}, {"usage", command.usage}, {"description", command.description}};
}

// The first words of the line that name this command ("buy ally" takes two).
bool NameMatches(std::string_view name, const std::vector<std::string_view>& words, size_t& nameWords) {
    // Compares whole words, so "buyer" does not match "buy". With the name "buy ally" and the line
    // "buy ally 0 5", i ends at 2 and the handler later gets the two words after it. Words beyond
    // the name are no obstacle, too few words are. nameWords is written only on a match.
    size_t i = 0;
    for (std::string_view rest = name; !rest.empty(); ++i) {
        const size_t space = rest.find(' ');
        const std::string_view word = rest.substr(0, space);
        if (i >= words.size() || words[i] != word) return false;
        // Skips exactly one space, so names in the command table must separate their words by
        // single spaces; a second one would yield an empty word that no word of a line can equal.
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    nameWords = i;
    return true;
}

// For a name of one word find returns npos, and substr then returns the whole name.
std::string_view FirstWord(std::string_view name) { return name.substr(0, name.find(' ')); }

Json AllyState(const Ally& ally) {
    // One boolean per skill in the ally's own order, so the position in this array is the J that
    // the skill command takes.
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
    // The empty path gets no second search; unless Lookup resolves it, it ends as no widget.
    return path.empty() ? nullptr : root.Find(path);
}

// Why a widget cannot be pressed, or empty when it can.
std::string PressRefusal(engine::Widget* w, std::string_view path) {
    // The checks run from the widget's existence to its state, so the answer names the most basic
    // obstacle. Press and Hold static_cast the widget to WidgetButton on the strength of the kind
    // test here, so a kind added to it must be a WidgetButton as well.
    const std::string name = Echoed(path);
    if (!w) return "no widget at " + name;
    if (w->Kind() != engine::WidgetKind::Button && w->Kind() != engine::WidgetKind::Toggle)
        return name + " is a " + std::string(engine::Widget::KindName(w->Kind())) + ", not a button";
    if (!w->VisibleInHierarchy()) return name + " is hidden";
    if (!w->EnabledInHierarchy()) return name + " is disabled";
    return {};
}

Json RelicsState(const RelicController& relics) {
    Json bought = Json::array();
    for (const Relic* relic : relics.GetRelicsBought())
        bought.push_back(Json{{"type", RelicTypeName(relic->relicType)}, {"level", relic->level}, {"cost", relic->cost}});
    // Without an offer (relicsToBuy null) the array stays empty, but the key is there, so a reader
    // need not test for it.
    Json offer = Json::array();
    if (relics.relicsToBuy)
        for (const Relic* relic : *relics.relicsToBuy) offer.push_back(RelicTypeName(relic->relicType));
    return Json{{"bought", bought},
                {"offer", offer},
                {"buyCost", relics.GetNewRelicCost()},
                {"availableRefreshes", relics.AvailableRefreshes()}};
}

Json OfferState(const UIRestart::Offer& offer) {
    // Used for the restart offer in the state. The total is copied as the offer holds it, not
    // added up again here.
    return Json{{"bossRelicGold", offer.boss},
                {"stageRelicGold", offer.stage},
                {"levelsRelicGold", offer.levels},
                {"totalRelicGold", offer.total}};
}

Json RelicOffer(const RelicController& relics) {
    // The kinds by name in offer order. The buy and refresh commands call this after they have
    // acted, so their answers show the offer the next command will meet.
    Json offer = Json::array();
    if (relics.relicsToBuy)
        for (const Relic* relic : *relics.relicsToBuy) offer.push_back(RelicTypeName(relic->relicType));
    return offer;
}

// One power-up as the state shows it; the times left are in seconds and never below 0.
Json PowerUpState(PowerUp& p) {
    // currentDuration is the length of the run in progress and may differ from duration, as the
    // run command sets its own. With a currentDuration of 30 and 12.5 seconds elapsed, 17.5 are
    // left; in any other state the time left is 0.
    const bool using_ = p.state == PowerUp::StateName::Using;
    const double durationLeft = using_ ? std::max(0.0, static_cast<double>(p.currentDuration) - p.ElapsedTime()) : 0.0;
    // RemainingCooldown is in milliseconds. The floor at 0 is applied to the integer, and the
    // division by 1000.0 keeps the fraction: 4500 gives 4.5.
    const double cooldownLeft = std::max<int64_t>(0, p.RemainingCooldown()) / 1000.0;
    return Json{{"level", p.level},
                {"state", PowerUp::StateText(p.state)},
                {"levelUpCost", p.levelUpCost},
                {"requiredPlayerLevel", p.requiredPlayerLevel},
                {"cooldown", p.cooldown},
                {"duration", p.duration},
                {"cooldownLeft", cooldownLeft},
                {"durationLeft", durationLeft}};
}

// The daily cycle as the state shows it: the streak, the cycle day the next collection pays (today's
// when ready, else the one tomorrow brings), whether a bonus is due and the last collection's date.
Json DailyBonusState(const GameController& gc) {
    const bool ready = DailyBonusController::CheckDailyBonus();
    const int streak = gc.loadData.dailyBonusStreak;
    // Stays null when the clock is unknown or earlier than the last collection. When today's bonus
    // is already collected it shows tomorrow's day: a streak of 3 gives 4, and a streak that has
    // reached TOTAL_DAYS gives 1, as the cycle starts over.
    Json day = nullptr;
    if (ready) day = DailyBonusController::GetCurrentDailyBonus();
    else if (CustomDateTime::IsAvailable() && DailyBonusController::DaysSinceLastBonus() == 0)
        day = streak < DailyBonusController::TOTAL_DAYS ? streak + 1 : 1;
    Json last = nullptr;
    // 0 stands for no collection yet. A stored value that FromBinary refuses leaves the date null
    // instead of losing the whole state answer. The first ten characters of the ISO text are the
    // date without the time.
    if (gc.loadData.lastDailyBonus != 0) {
        try {
            last = engine::DateTime::FromBinary(gc.loadData.lastDailyBonus).ToIso8601().substr(0, 10);
        } catch (const std::exception&) {
        }
    }
    // The panel may not exist, so the instance is tested before it is asked.
    const bool shown = UIDailyBonus::Instance && UIDailyBonus::Instance->IsOpen();
    return Json{{"streak", streak}, {"day", day}, {"ready", ready}, {"lastCollected", last}, {"shown", shown}};
}

Json ShopState(const ShopController& shop) {
    Json j = Json::object();
    // The balance is needed only for LockReason below, which decides whether an entry can be
    // bought; without a controller it counts as 0.
    const int diamonds = GameController::Instance ? GameController::Instance->Diamond() : 0;
    for (ShopItemDiamond type : {ShopItemDiamond::gold, ShopItemDiamond::autofinger, ShopItemDiamond::restart}) {
        const ShopItem* item = shop.Item(type);
        // An item the shop does not have is left out of the answer altogether.
        if (!item) continue;
        const UIShop* entry = shop.Entry(type);
        Json one{{"qty", item->amount}, {"price", item->cost}};
        if (type == ShopItemDiamond::gold) one["amount"] = shop.goldAmount;
        if (type == ShopItemDiamond::restart) one["amount"] = shop.relicGoldAmount;
        // Whether the button works is known only by its entry in the interface. "enabled" and
        // "locked" come from the same LockReason that ShopPress asks, so the state and the shop
        // commands agree.
        if (entry) {
            const std::string lock = entry->LockReason(diamonds);
            one["enabled"] = lock.empty();
            if (!lock.empty()) one["locked"] = lock;
            one["new"] = entry->imageNew->visible;
        }
        // Keyed by the name that ParseShopItemDiamond reads back in shop buy and shop use.
        j[std::string(ShopItemDiamondName(type))] = std::move(one);
    }
    return j;
}

const char* StageName(const GameController& gc) {
    // The order decides when several flags are set: a warp hides the boss flags, and a running
    // boss fight goes before the stage ahead of it. Boss and LeaveBoss answer with this name, so
    // it also explains why they did nothing.
    if (gc.warping) return "warp";
    if (gc.timedStage) return "boss";
    if (gc.preBossStage) return "preBoss";
    return "ordinary";
}

// The flying bonus, the reward offered for the last one tapped (while its panel is open) and the wait
// for the next one.
Json TimedBonusState(const GameController& gc, const GameScene& scene) {
    // The first bonus in the live list that is not gone. BonusTimed and BonusTimedTap choose by
    // the same rule, so the bonus described here is the one a tap command hits.
    const TimedBonus* flying = nullptr;
    for (const TimedBonus* bonus : TimedBonus::Live())
        if (!bonus->Gone() && !flying) flying = bonus;
    // These keys exist from the start as null, so a reader finds the same shape whether or not a
    // bonus is flying.
    Json j{{"visible", flying != nullptr}, {"type", nullptr}, {"reward", nullptr}, {"nextIn", nullptr}};
    // Where it shows on the 1080 x 1920 canvas, for a click on it.
    if (flying && scene.viewpoint) {
        // Projection times view takes a world position to clip space. WorldToCanvas may have no
        // answer for it, in which case the key "at" is absent.
        const glm::mat4 vp = CameraMath::ProjectionMatrix(CameraMath::CanvasAspect) * CameraMath::ViewMatrix(scene.viewpoint->WorldMatrix());
        if (const auto at = CameraMath::WorldToCanvas(vp, flying->node->WorldPosition()))
            j["at"] = Json::array({std::round(at->x), std::round(at->y)});
    }
    // The same panel also asks about the DPS bonus (dpsExtra). That offer is no timed bonus, so it
    // is kept out here, and BonusTimed refuses to answer it.
    if (const UIAdBonus* panel = UIAdBonus::Instance; panel && panel->HasOffer() && panel->Type() != TimedBonusType::dpsExtra) {
        j["type"] = TimedBonusTypeName(panel->Type());
        j["reward"] = panel->bonusText->PlainText();
    }
    // A negative NextIn means that none is scheduled and leaves null. Other waits are rounded to
    // hundredths: 12.3456 becomes 1235 / 100, so 12.35.
    if (gc.timedBonusController && gc.timedBonusController->NextIn() >= 0)
        j["nextIn"] = std::round(gc.timedBonusController->NextIn() * 100) / 100;
    return j;
}

// The tutorial: the part reached (-1 once over), the step the machine is in, the key of the text it
// shows and the control its mask leaves uncovered (null when none).
Json TutorialState(const GameController& gc, const GameScene& scene) {
    // Starts with the values for a tutorial that is not running; the two early returns below hand
    // out just that, with the part reached.
    Json t{{"part", gc.tutorialPart}, {"running", false}, {"state", nullptr}, {"text", nullptr}, {"uncovered", nullptr}};
    const TutorialObjects* tutorial = scene.tutorial;
    if (!tutorial) return t;
    const TutorialMachine& machine = tutorial->Machine();
    t["running"] = machine.enabled;
    if (!machine.enabled) return t;
    t["state"] = machine.Current().name;
    // "text" is the key of the message, the same in every language, and "shown" the words on the
    // screen. "shown" is absent while no text is up.
    if (tutorial->TextShown()) {
        t["text"] = std::string(EnumWordsName(tutorial->text.Word()));
        t["shown"] = tutorial->text.text ? tutorial->text.text->PlainText() : std::string();
    }
    // A negative index means that the mask leaves no control free. Otherwise it is a position in
    // machine.targets, so the two must be kept in the same order.
    if (const int index = tutorial->Mask().Index(); index >= 0)
        t["uncovered"] = machine.targets[static_cast<size_t>(index)];
    return t;
}

Json DpsBonusState(const GameController& gc) {
    // The controller may be null, which counts as inactive. The multiplier is read from the game
    // in either case, so it shows what damage is really multiplied by.
    const BonusDPSController* dps = gc.bonusDPSController.get();
    const bool active = dps && dps->isActive;
    return Json{{"active", active}, {"left", active ? std::max(0, dps->RemainingSeconds()) : 0}, {"multiplier", gc.DPSBonus()}};
}

// Per achievement type: the level reached, the counter it follows, the next threshold (null once all
// five are reached) and the window's progress text.
Json AchievementsState(const GameController& gc) {
    const AchievementsController& a = gc.achievementsController;
    Json j = Json::object();
    // Walks the types by number, so AchievementType must run from 0 without gaps up to
    // AchievementTypeCount.
    for (int i = 0; i < AchievementTypeCount; ++i) {
        const auto type = AchievementType(i);
        const int level = a.GetLevel(type);
        Json entry{{"level", level},
                   {"progress", AchievementsController::CounterOf(gc.stats, type).ToDouble()},
                   {"next", nullptr},
                   {"diamonds", a.GetDiamondsAmount(type)},
                   {"text", a.GetAchievementProgress(type)}};
        // The next threshold is asked for only below the top level; at AchievementLevelCount there
        // is none, and the null set above stays.
        if (level < AchievementLevelCount) entry["next"] = a.NextThreshold(type).ToDouble();
        j[std::string(AchievementTypeName(type))] = entry;
    }
    j["initialized"] = a.initialized;
    return j;
}

// Every field of the statistics (dates in their binary form, as saved), the two dates again as ISO
// text, and the figures of the statistics window: hours played with the running session, and days.
Json StatsState(const GameController& gc) {
    // The record's JSON conversion supplies the saved fields; the keys added after it are derived
    // and are not part of the save.
    Json j = gc.stats;
    j["firstPlayDateIso"] = engine::DateTime::FromBinary(gc.stats.firstPlayDate).ToIso8601();
    j["lastRestartDateIso"] = engine::DateTime::FromBinary(gc.stats.lastRestartDate).ToIso8601();
    // The saved total does not yet contain the session in progress: 12.5 saved hours and a quarter
    // of an hour of play show as 12.75.
    const double hours = gc.stats.totalHoursPlayed + gc.GetHoursPlayed();
    j["hoursPlayed"] = hours;
    j["hoursPlayedText"] = UIStats::FormatHoursPlayed(hours);
    j["daysFromStart"] = UIStats::DaysFromStart(engine::DateTime::FromBinary(gc.stats.firstPlayDate), CustomDateTime::NowLocal());
    return j;
}

}  // namespace

// ---- The game services ----------------------------------------------------------------------------

namespace {

// The reason given by the commands below when the scene has no services object; they test for that
// before they touch it.
const char* const NoServices = "the game services are off: the game runs without a data folder";

// signedIn, profile and, during a warp, the names on the passing ships.
void ServicesState(const GameScene& scene, Json& j) {
    // Adds its keys to an object the caller is building. Without services the player counts as not
    // signed in.
    j["signedIn"] = scene.services && scene.services->isSignIn;
    const DesktopServices* desktop = scene.desktopServices;
    // Both branches are made Json explicitly, since a conditional expression needs one common type
    // for a text and a null.
    j["profile"] = desktop && desktop->Profile() ? Json(desktop->Profile()->name) : Json(nullptr);
    if (scene.controller->warping && scene.warp) {
        Json names = Json::array();
        for (const std::string& name : scene.warp->PassingShipNames()) names.push_back(name);
        j["passingShips"] = std::move(names);
    }
}

std::string DateIso(int64_t binary) {
    // A date that cannot be read gives an empty text, so one damaged slot does not turn the whole
    // cloud list into an error.
    try {
        return engine::DateTime::FromBinary(binary).ToIso8601();
    } catch (const std::exception&) {
        return {};
    }
}

Json SlotState(const SavedGameMetadata& m) {
    Json j{{"slot", m.fileName},
           {"level", m.level},
           {"playedTimeMs", m.playedTimeMs},
           {"savedAt", DateIso(m.savedAt)},
           {"machine", m.machine},
           {"profile", m.profile},
           {"description", m.description},
           {"cover", m.hasCover},
           {"conflict", !m.conflictOf.empty()}};
    // A non-empty conflictOf marks a conflict copy, which CloudSave refuses to write over. This
    // key and "metadata" below appear only when they have something to say.
    if (!m.conflictOf.empty()) j["conflictOf"] = m.conflictOf;
    if (!m.metadataRead) j["metadata"] = "missing or refused (see the log)";
    return j;
}

std::string JoinWords(Console::Args args) {
    // Puts a name back together after Split, with one space between words and none at the ends. No
    // words give the empty text, which ServicesSignIn takes as no name given.
    std::string joined;
    for (std::string_view word : args) {
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    return joined;
}

}  // namespace

// advanceFrames plays the number of frames it is given, and frameStep is the length of one in
// seconds. The step is a divisor in Advance and Hold, so it must be above zero, and it must match
// what the callback plays or the times in their answers are wrong.
Console::Console(GameScene& scene, std::function<void(long)> advanceFrames, double frameStep)
    : _scene(scene), _advance(std::move(advanceFrames)), _frameStep(frameStep) {}

// Gathers everything into one object. The ordered JSON type keeps the keys as they are added here,
// so moving a line moves it in the answer. "enemy" is always present, null if need be, while
// "relics" and "shop" are absent when the game has no such part. The controller and the player
// must exist.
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
    // During a warp the enemy is reported as null even if the controller still has one.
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
    Json powerUps = Json::object();
    // Keyed by KindName, the very word the powerup command compares its first argument with.
    for (PowerUp* p : _scene.powerUps) powerUps[std::string(p->KindName())] = PowerUpState(*p);
    j["powerUps"] = powerUps;
    j["stats"] = StatsState(gc);
    j["achievements"] = AchievementsState(gc);
    j["offlineGold"] = gc.OfflineGold();
    j["lastPlayed"] = gc.loadData.lastPlayed;
    j["canSave"] = gc.canSave;
    if (gc.relicController) j["relics"] = RelicsState(*gc.relicController);
    j["restartOffer"] = OfferState(UIRestart::Current());
    j["restarting"] = gc.Restarting();
    j["timedBonus"] = TimedBonusState(gc, _scene);
    j["dpsBonus"] = DpsBonusState(gc);
    j["tutorialPart"] = gc.tutorialPart;
    j["tutorial"] = TutorialState(gc, _scene);
    // "now" is added only when the time is known, so Now is not asked without a clock.
    Json clock{{"available", CustomDateTime::IsAvailable()}, {"queries", CustomDateTime::QueryCount()}};
    if (CustomDateTime::IsAvailable()) clock["now"] = CustomDateTime::Now().ToIso8601();
    j["clock"] = clock;
    j["language"] = LanguageCodeTag(LanguageSet::GetLanguage());
    j["dailyBonus"] = DailyBonusState(gc);
    if (_scene.shop) j["shop"] = ShopState(*_scene.shop);
    ServicesState(_scene, j);
    return Answer(std::move(j));
}

// The one table behind dispatch, help and usage errors. Run takes the first entry whose name
// matches the start of the line, so a name that begins another one ("buy" beside "buy ally") would
// have to come after it. The limits in the usage texts are repeated in the handlers' checks and
// must be changed together with them. The array is static, so the returned span stays valid.
std::span<const Console::Command> Console::Commands() {
    static const Command commands[] = {
        {"help", "help [COMMAND]", "the commands with their usage, or only the one named", &Console::Help},
        {"state", "state",
         "the run as JSON: level, kills, currencies, stage, boss time left, the enemy, the zone, the player's ship, "
         "the allies, their total damage per second, the lifetime statistics, the achievements, the clock, the language in force",
         &Console::StateCommand},
        {"tap", "tap [N] with N from 1 to 100000",
         "N taps on the battle view (1 by default); the hits land after the shot's flight time", &Console::Tap},
        {"advance", "advance SECONDS (0 to 3600)",
         "lets that much time pass, frame by frame, and answers how much passed", &Console::Advance},
        {"buy player", "buy player N with N from 1 to 1000000",
         "buys N levels of your ship, paid with gold; answers whether it happened", &Console::BuyPlayer},
        {"buy ally", "buy ally I N with I an ally's index (0 for the first) and N from 1 to 1000000",
         "buys N levels of ally I (the first level buys the ship), paid with gold, up to its next evolution level; "
         "the evolution there is bought alone",
         &Console::BuyAlly},
        {"skill", "skill I J with I an ally's index (0 for the first) and J from 0 to 9",
         "buys skill J of ally I, paid with gold, once the ally has the skill's level", &Console::BuySkill},
        {"boss", "boss", "calls the boss again after a lost or left boss fight", &Console::Boss},
        {"leaveboss", "leaveboss", "leaves the boss fight", &Console::LeaveBoss},
        {"set", "set gold|relicGold|preRelicGold|diamond VALUE", "debug: sets a currency through the game's accessors",
         &Console::Set},
        {"format", "format NUMBER", "the number as the game shows it", &Console::Format},
        {"notation", "notation 0|1|2|3",
         "number notation: simplified (1.00A), scientific (1.00e3), engineering, short scale (1.00K), as the settings window "
         "chooses it; answers whether it changed",
         &Console::Notation},
        {"setting", "setting [KEY [VALUE]] with KEY one of the keys setting lists",
         "sets a setting through the same code as the settings windows, checking the value (nothing is written for a bad "
         "one); with KEY alone answers its value, alone lists every key with its value and what it takes",
         &Console::SettingCommand},
        {"language", "language en|es|fr|pt",
         "selects the language of every text, as the settings window does, and answers the language in force",
         &Console::Language},
        {"scale", "scale [PERCENT] with PERCENT a multiple of 5 from 75 to 150",
         "sets the interface scale as the settings do, remembered; answers the scale in force", &Console::Scale},
        {"formattime", "formattime SECONDS HOURS PADMINUTES (flags 0 or 1)", "a timer text", &Console::FormatTime},
        {"ui", "ui [PATH]", "the interface's widget tree as JSON, or the subtree at PATH", &Console::Ui},
        {"press", "press PATH", "presses and releases a button (a click); answers with the widget afterwards",
         &Console::Press},
        {"hold", "hold PATH SECONDS (0 to 3600)",
         "presses a button, lets that much time pass, then releases it over the button", &Console::Hold},
        {"restart", "restart",
         "restarts as the restart window's confirm button does (once your ship has reached level 200), answering the "
         "relic gold it pays; the new run starts once the restart sequence has played (advance past it)",
         &Console::RestartRun},
        {"relic buy", "relic buy SLOT with SLOT from 0 to 3, a place of the market's offer",
         "buys the offered relic for the price of a new relic, paid with relic gold; answers whether it happened",
         &Console::RelicBuy},
        {"relic up", "relic up TYPE [N] with TYPE a relic kind's name or number and N from 1 to 100000",
         "buys N levels (1 by default) of a bought relic, paid with relic gold; answers whether it happened",
         &Console::RelicUp},
        {"relic refresh", "relic refresh", "spends a market refresh on a new offer; answers whether it happened",
         &Console::RelicRefresh},
        {"powerup", "powerup KIND buy [N] (N from 1 to 100), powerup KIND use or powerup KIND run SECONDS (1 to 86400)",
         "a power-up by its kind (AutoShooter, IncreaseAlliesSpeed, PlayerDamage, IncreaseGold, AlliesDamage, "
         "IncreaseCritical, AutoFinger, Restart): buys levels paid with gold, starts it as its button does, or "
         "runs it free for that long as the timed bonus does; answers whether it happened and why not",
         &Console::PowerUpCommand},
        {"bonus", "bonus daily collect, bonus timed collect [video], bonus timed tap, bonus timed send or bonus dps start",
         "collects today's daily bonus as closing its panel does (opening the panel first when it is not shown); "
         "taps the timed bonus flying by (or takes the reward its open panel offers) and takes the normal reward, or "
         "five times it with video; only taps it, opening its reward panel as a click does (tap); debug: sends a timed bonus across the view now, as the tutorial does; starts the "
         "DPS bonus (20 % more damage for 4 hours) as the answer yes to its offer does. Each answers what it paid or "
         "started, or why not",
         &Console::Bonus},
        {"shop buy", "shop buy ITEM with ITEM gold, autofinger or restart",
         "presses the diamond shop entry's button as a click does: a stored use goes first, else the price in "
         "diamonds; answers which it spent, or why the entry is locked",
         &Console::ShopBuy},
        {"shop use", "shop use ITEM with ITEM gold, autofinger or restart",
         "uses a stored use of the item through its entry's button; refused without one or while the entry is locked",
         &Console::ShopUse},
        {"tutorial skip", "tutorial skip",
         "ends the first-run tutorial where it stands, as its last step does; answers the part and whether it ran",
         &Console::TutorialSkip},
        {"save", "save", "saves now; answers the file and the bytes written, or why nothing was written",
         &Console::SaveCommand},
        {"export", "export", "the save as one line of text, to keep or to import on another machine",
         &Console::ExportCommand},
        {"import", "import TEXT with TEXT a line from export",
         "makes TEXT the save (the current one becomes the newest backup) and plays it", &Console::ImportCommand},
        {"backups", "backups", "the save's backup files with their times, sizes and levels", &Console::BackupsCommand},
        {"services signin", "services signin [NAME] with NAME of one to four words",
         "signs in to the game services under the display name NAME (the profile's own name without it; a new "
         "name renames the profile); answers whether it happened and why not",
         &Console::ServicesSignIn},
        {"services signout", "services signout", "signs out of the game services (the next start stays signed out)",
         &Console::ServicesSignOut},
        {"cloud save", "cloud save [SLOT]",
         "saves the game into a new slot of the cloud folder, or over the slot SLOT; answers the slot or why not",
         &Console::CloudSave},
        {"cloud load", "cloud load SLOT", "loads the saved game of the slot (or conflict copy) SLOT and plays it",
         &Console::CloudLoad},
        {"cloud list", "cloud list",
         "the cloud folder's saved games: slot, level, time, machine, profile, conflict copies marked",
         &Console::CloudList},
        {"leaderboard", "leaderboard",
         "the players of the cloud folder by level with their ranks, the player's own rank, and the names by "
         "level the warp shows (friends first)",
         &Console::Leaderboard},
        {"quit", "quit", "saves and ends the game", &Console::Quit},
    };
    return commands;
}

std::string Console::Execute(std::string_view line) {
    // Tested before any splitting, so an overlong line costs no further work. The answer repeats
    // only a prefix of it.
    if (line.size() > LineReader::MaxLineBytes)
        return Error("line too long: more than " + std::to_string(LineReader::MaxLineBytes) + " bytes, starting " +
                     Echoed(line));
    // Run already answers what a handler throws; this catches the rest, such as an exception while
    // the line is split or an error answer is built.
    try {
        return Run(line);
    } catch (const std::exception& e) {
        // Nothing a line holds may end the game.
        return Error(std::string("cannot run ") + Echoed(line) + ": " + e.what());
    }
}

// Gives callers outside this source the same error form that the commands use.
std::string Console::ErrorAnswer(std::string_view message) { return Error(std::string(message)); }

std::string Console::Run(std::string_view line) {
    // The words point into line, so they and the arguments made from them must not be kept beyond
    // this call.
    const auto words = Split(line);
    if (words.empty()) return Error("empty command");
    const Command* command = nullptr;
    size_t nameWords = 0;
    // The loop stops at the first match, so nameWords still belongs to the chosen command when it
    // is used below.
    for (const Command& candidate : Commands()) {
        if (NameMatches(candidate.name, words, nameWords)) {
            command = &candidate;
            break;
        }
    }
    if (!command) {
        // "buy" alone or with another form: the usages of every command that starts with that word.
        std::string usages;
        // "buy" alone matches no entry, but it is the first word of "buy player" and "buy ally",
        // so both usages are joined with "or". A word that begins no command leaves the text empty
        // and is reported as unknown.
        for (const Command& candidate : Commands()) {
            if (FirstWord(candidate.name) != words[0]) continue;
            if (!usages.empty()) usages += " or ";
            usages += candidate.usage;
        }
        if (!usages.empty()) return Error("usage: " + usages);
        return Error("unknown command: " + Echoed(words[0]) + " (help lists the commands)");
    }
    try {
        // Drops the words of the name: "buy ally 0 5" calls BuyAlly with "0" and "5". NameMatches
        // has made sure that the line has at least nameWords words, as subspan requires.
        return (this->*command->run)(Args(words).subspan(nameWords));
    } catch (const UsageError&) {
        // Caught ahead of the general handler, so a wrong form gets the usage text whatever type
        // UsageError derives from.
        return Error("usage: " + std::string(command->usage));
    } catch (const std::exception& e) {
        return Error(e.what());
    }
}

std::string Console::Help(Args args) {
    ArgCount(args, 0, 3);  // the longest names have three words ("bonus timed collect")
    Json list = Json::array();
    // The words are joined to compare them with table names: "help relic up" looks for "relic up".
    // A later word on its own ("help up") finds nothing, since only the full name or its first
    // word counts.
    std::string wanted;
    for (std::string_view word : args) {
        if (!wanted.empty()) wanted += ' ';
        wanted += word;
    }
    for (const Command& command : Commands()) {
        // "help buy" lists both forms of buy.
        const bool named = command.name == wanted || FirstWord(command.name) == wanted;
        if (wanted.empty() || named) list.push_back(Describe(command));
    }
    // With no words every command is listed, so an empty list means that the wanted name matched
    // none.
    if (list.empty()) return Error("unknown command: " + Echoed(wanted) + " (help lists the commands)");
    return Answer(Json{{"commands", list}});
}

std::string Console::StateCommand(Args args) {
    ArgCount(args, 0, 0);
    return State();
}

std::string Console::Tap(Args args) {
    ArgCount(args, 0, 1);
    const long n = args.empty() ? 1 : LongArg(args[0], 1, 100000);
    GameController& gc = *_scene.controller;
    long fired = 0;
    for (long i = 0; i < n; ++i) {
        // Looked up anew for each tap, just before the shot, as the shot itself could change it.
        // Shoot is called either way, so "taps" counts the calls and "fired" those made while
        // damage was enabled.
        if (gc.damageEnabled) ++fired;
        _scene.player->Shoot(true);
    }
    return Answer(Json{{"taps", n}, {"fired", fired}});
}

std::string Console::Advance(Args args) {
    ArgCount(args, 1, 1);
    // Every frame of the span is played out, so one command is capped at an hour (a few seconds' work
    // late in a run); longer spans are several commands, each answered on its way.
    const double seconds = DoubleArg(args[0], 0, MaxAdvanceSeconds);
    // Rounds up to whole frames: 0.05 seconds at a step of 0.02 is 2.5 frames, so 3 are played and
    // 0.06 is answered. The small subtraction absorbs rounding errors of the division, so
    // 3.0000000000000004 stays 3 instead of becoming 4. Zero seconds give no frame.
    const long frames = static_cast<long>(std::ceil(seconds / _frameStep - 1e-9));
    _advance(frames);
    return Answer(Json{{"advanced", frames * _frameStep}, {"frames", frames}});
}

std::string Console::BuyPlayer(Args args) {
    ArgCount(args, 1, 1);
    const long n = LongArg(args[0], 1, 1000000);
    GameController& gc = *_scene.controller;
    Player& player = *_scene.player;
    const int before = player.level;
    // Taken before the purchase, because it starts from the cost of the next level, which a
    // purchase moves on. It is answered also when nothing was bought and then tells what the
    // levels would have cost.
    const double price = BaseShip::SumLevelCost(player.levelUpPercent, static_cast<int>(n), player.levelUpCost);
    player.LevelUp(static_cast<int>(n), true);
    // LevelUp decides by itself whether the purchase goes through, so success is read from the
    // level having changed.
    const bool bought = player.level != before;
    return Answer(Json{{"bought", bought}, {"price", price}, {"level", player.level}, {"gold", gc.Gold()}});
}

std::string Console::BuyAlly(Args args) {
    ArgCount(args, 2, 2);
    GameController& gc = *_scene.controller;
    // Parsed before the index, so a malformed count gives the usage even when the index names no
    // ally.
    const long n = LongArg(args[1], 1, 1000000);
    const size_t index = AllyIndex(args[0], gc);
    Ally& ally = *gc.allies[index];
    // As in the ally's panel, a purchase stops at the next evolution level, and the evolution (the level
    // bought there, at five times the price) is bought on its own.
    if (ally.AtEvolution() && n != 1)
        return Error("ally " + std::to_string(index) + " is at level " + std::to_string(ally.level) +
                     ": its evolution is bought alone (buy ally " + std::to_string(index) + " 1)");
    // The whole request is refused rather than cut down to what is possible, so the price answered
    // belongs to the number of levels asked for.
    if (n > ally.MostLevelsAtOnce())
        return Error("ally " + std::to_string(index) + " evolves at level " + std::to_string(ally.evolveLevelUp) +
                     ": buy at most " + std::to_string(ally.LevelsToEvolution()) + " levels now");
    // Level and price are noted before the purchase, as both move with it; an ally at level 0 is
    // one whose ship is not bought yet.
    const int before = ally.level;
    const double price = BaseShip::SumLevelCost(ally.levelUpPercent, static_cast<int>(n), ally.levelUpCost);
    // Bought through the ally's panel when there is one, so the panels follow as they do for a click: the
    // "new" marker goes, and a first purchase lists the next ally.
    UIShip* panel = nullptr;
    // There may be fewer panels than allies, as further ones are listed only when needed. An index
    // beyond them leaves panel null, and the ally is then levelled directly.
    if (_scene.ui && index < _scene.ui->Tabs().AllyPanels().size()) panel = _scene.ui->Tabs().AllyPanels()[index].get();
    if (panel) panel->LevelUp(static_cast<int>(n));
    else ally.LevelUp(static_cast<int>(n), true);
    const bool bought = ally.level != before;
    // Only the step from level 0 brings a new ship, so only then is the list of ship panels shown
    // anew.
    if (bought && before == 0 && _scene.ui) _scene.ui->Tabs().ShowShipPanels();
    return Answer(Json{{"bought", bought}, {"price", price}, {"level", ally.level}, {"gold", gc.Gold()}});
}

std::string Console::BuySkill(Args args) {
    ArgCount(args, 2, 2);
    GameController& gc = *_scene.controller;
    const long j = LongArg(args[1], 0, 9);
    const size_t index = AllyIndex(args[0], gc);
    Ally& ally = *gc.allies[index];
    // The usage allows 0 to 9 for any ally, but an ally can have fewer skills, so the index is
    // also held against its own list.
    if (static_cast<size_t>(j) >= ally.skills.size()) return Error("this ally has no skill " + std::to_string(j));
    Skill& skill = *ally.skills[static_cast<size_t>(j)];
    // The skill's panel offers it once the ally has its level and the gold suffices.
    const bool bought = skill.Buy();
    // Cost and required level are part of the answer even when "bought" is false, so a reader can
    // work out which condition was not met.
    return Answer(Json{{"bought", bought},
                {"cost", skill.cost},
                {"levelRequired", skill.levelRequired},
                {"skillType", SkillTypeName(skill.skillType)},
                {"value", skill.value},
                {"gold", gc.Gold()}});
}

std::string Console::PowerUpCommand(Args args) {
    ArgCount(args, 2, 3);
    PowerUp* p = nullptr;
    std::string kinds;
    // Does not stop at a match: the run through the whole list also collects the kind names for
    // the error below. The comparison is exact, including upper and lower case.
    for (PowerUp* candidate : _scene.powerUps) {
        if (candidate->KindName() == args[0]) p = candidate;
        kinds += (kinds.empty() ? "" : ", ") + std::string(candidate->KindName());
    }
    if (!p) return Error("there is no power-up " + Echoed(args[0]) + ": the kinds are " + kinds);
    const std::string kind(p->KindName());
    GameController& gc = *_scene.controller;
    const int shipLevel = _scene.player->level;
    const std::string_view verb = args[1];
    // Builds the answers for a request that was understood but cannot be carried out. field is the
    // verb's own result key ("bought", "used" or "ran"), so success and refusal are read from the
    // same place.
    auto refused = [&](const char* field, std::string reason) {
        Json j{{field, false}, {"reason", reason}, {"state", PowerUp::StateText(p->state)}, {"level", p->level}};
        return Answer(std::move(j));
    };

    if (verb == "buy") {
        const long n = args.size() == 3 ? LongArg(args[2], 1, 100) : 1;
        if (dynamic_cast<AutoFinger*>(p)) return refused("bought", "the automatic finger is never bought: the shop and the timed bonus grant it");
        // Applies to the restart slot too, as it comes before that branch.
        if (shipLevel < p->requiredPlayerLevel)
            return refused("bought", "the ship is at level " + std::to_string(shipLevel) + "; " + kind + " opens at level " +
                                         std::to_string(p->requiredPlayerLevel));
        if (auto* restart = dynamic_cast<Restart*>(p)) {
            // Levelling up the restart slot asks for a restart instead of gaining a level. The
            // subscription counts whether that request was raised. Its handler refers to the local
            // counter, so the connection has to end with this block, which it does as a local
            // object.
            int asked = 0;
            engine::Connection counted = restart->RestartRequested.Subscribe([&] { ++asked; });
            restart->LevelUp(true);
            return Answer(Json{{"bought", false}, {"restartRequested", asked > 0}, {"level", p->level}});
        }
        // Through the power-up's row when there is one, so the row's marker follows as for a click.
        UIPowerUp* row = nullptr;
        if (_scene.powerUpUi)
            for (const auto& r : _scene.powerUpUi->Rows())
                if (r->powerUp == p) row = r.get();
        double paid = 0;
        long levels = 0;
        std::string reason;
        // Buys one level at a time, because each one changes levelUpCost, and stops at the first
        // that the gold does not cover. If 5 are asked for and the gold lasts for 3, the answer is
        // "bought" true, "levels" 3 and a reason with the price of the fourth.
        for (; levels < n; ++levels) {
            if (p->levelUpCost > gc.Gold()) {
                reason = "not enough gold: the next level costs " + NumberFormatter::Format(p->levelUpCost);
                break;
            }
            // Added before LevelUp, which replaces the cost with that of the following level.
            paid += p->levelUpCost;
            if (row) row->LevelUp();
            else p->LevelUp(true);
        }
        Json j{{"bought", levels > 0}, {"levels", levels}, {"price", paid}, {"level", p->level},
               {"levelUpCost", p->levelUpCost}, {"gold", gc.Gold()}, {"state", PowerUp::StateText(p->state)}};
        if (!reason.empty()) j["reason"] = reason;
        return Answer(std::move(j));
    }
    if (verb == "use") {
        // Narrows the count allowed at the top: the third word belongs to buy and run, so "use"
        // with one is a usage error.
        ArgCount(args, 2, 2);
        if (dynamic_cast<AutoFinger*>(p) || dynamic_cast<Restart*>(p))
            return refused("used", kind + " has no button to start it");
        // Each state but Ready has its own reason. The case without a return falls out of the
        // switch to the start below.
        switch (p->state) {
            case PowerUp::StateName::Unavailable: return refused("used", kind + " is not bought");
            case PowerUp::StateName::Using: return refused("used", kind + " is running already");
            case PowerUp::StateName::CoolDown:
                // The milliseconds are rounded up to seconds: 2500 + 999 is 3499, which gives 3. A
                // cooldown with a single millisecond left thus reads 1 s, not 0.
                return refused("used", kind + " is cooling down: " + std::to_string((p->RemainingCooldown() + 999) / 1000) + " s left");
            case PowerUp::StateName::Ready: break;
        }
        // true starts it as its button does; run below passes false and its own length in seconds.
        // The state and duration answered are read after the start.
        p->Use(true, 1);
        return Answer(Json{{"used", true}, {"state", PowerUp::StateText(p->state)}, {"duration", p->currentDuration}});
    }
    if (verb == "run") {
        // The seconds are optional for the count check at the top, not for this verb, so they are
        // demanded before args[2] is read.
        if (args.size() != 3) throw UsageError{};
        const long seconds = LongArg(args[2], 1, 86400);
        if (dynamic_cast<Restart*>(p)) return refused("ran", "the restart slot does not run");
        // Neither the ship's level nor the power-up's state is asked here, unlike in buy and use:
        // a free run is not tied to having bought it.
        p->Use(false, static_cast<int>(seconds));
        return Answer(Json{{"ran", true}, {"state", PowerUp::StateText(p->state)}, {"duration", p->currentDuration}});
    }
    // Reached only with a verb that is none of the three.
    throw UsageError{};
}

std::string Console::Boss(Args args) {
    ArgCount(args, 0, 0);
    GameController& gc = *_scene.controller;
    // A boss can be called only from the stage before it and not in the middle of a warp.
    // Otherwise nothing is started, and the stage in the answer tells why.
    const bool ok = gc.preBossStage && !gc.warping;
    if (ok) gc.StartBossStage();
    return Answer(Json{{"ok", ok}, {"stage", StageName(gc)}});
}

std::string Console::LeaveBoss(Args args) {
    ArgCount(args, 0, 0);
    GameController& gc = *_scene.controller;
    // timedStage is set during a boss fight, so outside one the command changes nothing and
    // answers false. The stage is read after the change.
    const bool ok = gc.timedStage;
    if (ok) gc.StartPreBossStage();
    return Answer(Json{{"ok", ok}, {"stage", StageName(gc)}});
}

std::string Console::Set(Args args) {
    ArgCount(args, 2, 2);
    double value = 0;
    // Any finite number passes, without a range; only the diamonds, being an int, are held to
    // tighter limits below.
    if (!ParseDouble(args[1], value)) throw UsageError{};
    GameController& gc = *_scene.controller;
    const std::string_view what = args[0];
    if (what == "gold") gc.Gold(value);
    else if (what == "relicGold") gc.RelicGold(value);
    else if (what == "preRelicGold") gc.PreRelicGold(value);
    else if (what == "diamond") {
        // The cast to int is defined only for values that fit, so both tests come first: 2.5 fails
        // the first, 3000000000 the second. The limit is symmetric, so -2147483648 is refused as
        // well.
        if (value != std::floor(value) || std::fabs(value) > 2147483647.0) return Error("diamond must be a whole 32-bit number");
        gc.Diamond(static_cast<int>(value));
    } else {
        throw UsageError{};
    }
    // Read back through the accessors, so the answer shows what the game holds now, not what was
    // typed.
    return Answer(Json{{"gold", gc.Gold()}, {"relicGold", gc.RelicGold()}, {"preRelicGold", gc.PreRelicGold()}, {"diamond", gc.Diamond()}});
}

std::string Console::Format(Args args) {
    ArgCount(args, 1, 1);
    double value = 0;
    // ParseDouble lets finite numbers through only, so the formatter's texts for NaN and infinity
    // cannot come up here. 1234567 gives "1.23B" in the simplified notation, whose second suffix
    // is B, and "1.23M" in the short scale.
    if (!ParseDouble(args[0], value)) throw UsageError{};
    return Answer(Json{{"text", NumberFormatter::Format(value)}});
}

std::string Console::Language(Args args) {
    ArgCount(args, 1, 1);
    std::optional<LanguageCode> language = LanguageCodeFromTag(args[0]);
    const auto& offered = LanguageSet::languagesConversor;
    // A tag can name a known language that the game does not offer, so it must also be in the
    // offered list; both failures count as a usage error.
    if (!language || std::find(offered.begin(), offered.end(), *language) == offered.end()) throw UsageError{};
    // What SetLanguage returns is answered, not what was asked for, so the answer stays true if
    // the two differ.
    const LanguageCode inForce = LanguageSet::SetLanguage(*language);
    return Answer(Json{{"language", LanguageCodeTag(inForce)}, {"name", LanguageCodeName(inForce)}});
}

std::string Console::Notation(Args args) {
    ArgCount(args, 1, 1);
    // The limits follow StyleCount, so a style added at the end of the enum is accepted here at
    // once; the command's usage text lists the numbers by hand.
    const long n = LongArg(args[0], 0, NumberFormatter::StyleCount - 1);
    const bool changed = UISettingsKeys::SetNotation(static_cast<int>(n));
    return Answer(Json{{"notation", n}, {"changed", changed}});
}

namespace {

Json SettingValue(const UISettingsKeys::Value& value) {
    // Tries the types of the variant one after another. The std::get at the end throws if the
    // value is neither int, float nor text, so another alternative needs its own branch before it.
    if (const int* i = std::get_if<int>(&value)) return *i;
    // A float keeps the digits it was given ("0.3", not 0.30000001192092896).
    if (const float* f = std::get_if<float>(&value)) return std::stod(std::to_string(*f));
    return ConsoleText::ValidUtf8(std::get<std::string>(value));
}

}  // namespace

std::string Console::SettingCommand(Args args) {
    if (args.empty()) {
        Json list = Json::array();
        // The value is dereferenced without a test, so Get must know each key that Keys lists.
        for (const UISettingsKeys::Key& key : UISettingsKeys::Keys())
            list.push_back(Json{{"setting", key.name}, {"value", SettingValue(*UISettingsKeys::Get(key.name))}, {"takes", key.values}});
        return Answer(Json{{"settings", list}});
    }
    const std::string key(args[0]);
    // An unknown key is turned away before anything is written, with the usage as the answer.
    if (!UISettingsKeys::Get(key)) throw UsageError{};
    if (args.size() > 1) {
        // A folder may have spaces in its name: the rest of the line is the value.
        std::string value(args[1]);
        for (size_t i = 2; i < args.size(); ++i) value += " " + std::string(args[i]);
        // Set returns the reason for a refusal and an empty text on success.
        if (std::string refusal = UISettingsKeys::Set(key, value); !refusal.empty()) return Error(refusal);
    }
    // Shared by reading and writing: after a write the value is fetched again, so the answer is
    // the value as the game now has it.
    return Answer(Json{{"setting", key}, {"value", SettingValue(*UISettingsKeys::Get(key))}});
}

std::string Console::Scale(Args args) {
    ArgCount(args, 0, 1);
    if (!args.empty()) {
        std::string error;
        // LongArg checks the range alone, so 77 gets past it; whether the value is taken is up to
        // Apply, whose own text becomes the error.
        if (!InterfaceScale::Apply(static_cast<int>(LongArg(args[0], InterfaceScale::Min, InterfaceScale::Max)), error))
            return ErrorAnswer(error);
    }
    // Without an argument this is all the command does, so "scale" alone only reports.
    return Answer(Json{{"interfaceScale", InterfaceScale::Percent()}});
}

std::string Console::FormatTime(Args args) {
    ArgCount(args, 3, 3);
    // The upper limit is the largest 32-bit int, which keeps the cast below exact. 3725 with hours
    // gives "01:02:05"; 65 without hours gives "1:05", or "01:05" with padded minutes.
    const long seconds = LongArg(args[0], 0, 2147483647);
    bool hours = false, pad = false;
    if (!ParseFlag(args[1], hours) || !ParseFlag(args[2], pad)) throw UsageError{};
    return Answer(Json{{"text", NumberFormatter::FormatTime(static_cast<int>(seconds), hours, pad)}});
}

std::string Console::Ui(Args args) {
    ArgCount(args, 0, 1);
    engine::Widget& root = _scene.ui->Root();
    engine::Widget* w = args.empty() ? &root : FindWidget(root, args[0]);
    // FindWidget returns null only when a path was given, since the root stands in for a missing
    // one; args[0] therefore exists here.
    if (!w) return Error("no widget at " + Echoed(args[0]));
    return Answer(w->Describe());
}

std::string Console::Press(Args args) {
    ArgCount(args, 1, 1);
    engine::Widget* w = FindWidget(_scene.ui->Root(), args[0]);
    if (std::string refusal = PressRefusal(w, args[0]); !refusal.empty()) return Error(refusal);
    // Sound because PressRefusal has let only buttons and toggles through. It returns its text for
    // a null widget too, so w is not null here.
    auto* button = static_cast<engine::WidgetButton*>(w);
    const bool clicked = button->Click();
    // "clicked" is the button's own verdict; the widget is described after the click, so its texts
    // and state show the effect.
    return Answer(Json{{"pressed", w->Path()}, {"clicked", clicked}, {"widget", w->Describe()}});
}

std::string Console::Hold(Args args) {
    ArgCount(args, 2, 2);
    const double seconds = DoubleArg(args[1], 0, MaxAdvanceSeconds);
    engine::Widget* w = FindWidget(_scene.ui->Root(), args[0]);
    if (std::string refusal = PressRefusal(w, args[0]); !refusal.empty()) return Error(refusal);
    // Kept by value, because frames are played below and the widget may be destroyed meanwhile; w
    // must not be used after that.
    const uint64_t id = w->Id();
    const std::string path = w->Path();
    auto* button = static_cast<engine::WidgetButton*>(w);
    // False means that another press is still in force, so nothing was started and there is
    // nothing to release.
    if (!button->Press()) return Error(path + " is already held");
    // The same rounding as in Advance: whole frames, upward, with a tolerance for division errors.
    const long frames = static_cast<long>(std::ceil(seconds / _frameStep - 1e-9));
    _advance(frames);
    // The game went on meanwhile: the widget may be gone, hidden or disabled by now.
    engine::Widget* after = FindWidget(_scene.ui->Root(), path);
    // Found again by path, then compared by id: a widget rebuilt under the same path has another
    // id and was never pressed. In both cases the old button pointer is left alone and the hold
    // ends without a click.
    if (!after || after->Id() != id)
        return Answer(Json{{"held", path}, {"frames", frames}, {"clicked", false}, {"widget", nullptr}});
    // Read before the release, as the click that the release sets off may hide or disable the
    // button.
    const bool clicks = after->Interactive();
    button->Release(true);
    return Answer(Json{{"held", path}, {"frames", frames}, {"clicked", clicks}, {"widget", after->Describe()}});
}

std::string Console::SaveCommand(Args args) {
    ArgCount(args, 0, 0);
    // The answer takes path and bytes from the outcome in either case; only a failed save adds a
    // reason.
    const GameController::SaveOutcome outcome = _scene.controller->SaveNow();
    Json j{{"saved", outcome.saved}, {"path", outcome.path}, {"bytes", outcome.bytes}};
    if (!outcome.saved) j["reason"] = outcome.error;
    return Answer(std::move(j));
}

std::string Console::ExportCommand(Args args) {
    ArgCount(args, 0, 0);
    std::string line, error;
    // ExportSave fills either line or error, and its result says which one to answer with.
    if (!_scene.controller->ExportSave(line, error)) return Answer(Json{{"exported", false}, {"reason", error}});
    return Answer(Json{{"exported", true}, {"text", line}});
}

std::string Console::ImportCommand(Args args) {
    // The text must be a single word, since the line was cut at whitespace: an exported line
    // broken by a space arrives as two and gets the usage.
    ArgCount(args, 1, 1);
    std::string error;
    GameController& gc = *_scene.controller;
    if (!gc.ImportSave(std::string(args[0]), error)) return Answer(Json{{"imported", false}, {"reason", error}});
    // Read after the import, so these figures describe the run now being played.
    return Answer(Json{{"imported", true}, {"level", gc.level}, {"gold", gc.Gold()}, {"playerLevel", _scene.player->level}});
}

std::string Console::BackupsCommand(Args args) {
    ArgCount(args, 0, 0);
    const SaveStore* store = _scene.controller->saveStore();
    // The empty list is given along with the reason, so a reader that only walks "backups" needs
    // no special case.
    if (!store) return Answer(Json{{"backups", Json::array()}, {"reason", "this game has no save folder"}});
    Json list = Json::array();
    for (const SaveStore::Backup& backup : store->Backups()) {
        Json entry{{"path", backup.path}, {"bytes", backup.bytes}};
        const std::time_t when = backup.modifiedUnixSeconds;
        std::tm parts{};
        // Converted to UTC, which the Z at the end of the stamp states. gmtime_r fills the local
        // struct, not a shared one, and the stamp needs 20 characters and the final zero, well
        // within the buffer.
        gmtime_r(&when, &parts);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &parts);
        entry["time"] = stamp;
        std::string text, error;
        bool notRegular = false;
        SaveData record;
        // Each backup is read and decoded only to learn its level. Decoding runs only if reading
        // worked, so error comes from the step that failed. Such a file stays in the list with a
        // null level and the reason, and the remaining ones are still looked at.
        if (engine::durable::ReadRegularFile(backup.path, SaveStore::MaxFileBytes, "a save", text, error, notRegular) &&
            savefile::DecodeEnvelope(text, _scene.controller->passPhrase, {}, record, error)) {
            entry["level"] = record.level;
        } else {
            entry["level"] = nullptr;
            entry["unreadable"] = error;
        }
        list.push_back(std::move(entry));
    }
    return Answer(Json{{"backups", list}});
}

std::string Console::RestartRun(Args args) {
    ArgCount(args, 0, 0);
    GameController& gc = *_scene.controller;
    auto refused = [](const std::string& reason) { return Answer(Json{{"restarted", false}, {"reason", reason}}); };
    // Checked first: the sequence of an earlier restart takes time to play, and a second one must
    // not start within it.
    if (gc.Restarting()) return refused("a restart is already playing");
    // A missing player counts as level 0 and is refused by the level test.
    const int level = _scene.player ? _scene.player->level : 0;
    if (level < Const::requieredLevelRestart)
        return refused("the restart opens at ship level " + std::to_string(Const::requieredLevelRestart) + " (your ship is at " +
                       std::to_string(level) + ")");
    // As the window's confirm button, with the prompt's yes when network time is missing.
    UIRestart& window = _scene.ui->RestartWindow();
    // Opens the window before anything is read from it. The amount is then taken ahead of
    // DoRestart, since afterwards the figures may belong to the new run.
    window.Show();
    const double paid = window.totalRelicGold;
    window.DoRestart();
    // "restarted" means that the sequence has begun; its end is reached by advancing time.
    // "online" tells whether network time was known.
    return Answer(Json{{"restarted", true}, {"relicGold", paid}, {"online", CustomDateTime::IsAvailable()}});
}

std::string Console::BonusTimed(Args args) {
    ArgCount(args, 0, 1);
    // "video" is the only extra word allowed, so a misspelt one gives the usage instead of
    // silently taking the normal reward.
    if (args.size() == 1 && args[0] != "video") throw UsageError{};
    const bool video = args.size() == 1;
    GameController& gc = *_scene.controller;
    UIAdBonus* panel = UIAdBonus::Instance;
    auto refused = [&](std::string reason) {
        Json j{{"collected", false}, {"reason", std::move(reason)}};
        j["timedBonus"] = TimedBonusState(gc, _scene);
        return Answer(std::move(j));
    };
    if (!panel) return refused("this game has no reward panel");
    if (panel->HasOffer() && panel->Type() == TimedBonusType::dpsExtra)
        return refused("the reward panel is asking about the DPS bonus; answer it first");
    // An offer that is open already is simply collected, so the command also works after "bonus
    // timed tap". Without one, the flying bonus is tapped first, which opens the panel.
    if (!panel->HasOffer()) {
        // A tap on the bonus, as the window's click on it.
        TimedBonus* flying = nullptr;
        for (TimedBonus* bonus : TimedBonus::Live())
            if (!bonus->Gone() && !flying) flying = bonus;
        if (!flying) {
            // Without a controller the wait counts as -1, the same as none scheduled. A real wait
            // is rounded up, so 12.2 seconds read as 13 and the bonus is not announced too early.
            const double next = gc.timedBonusController ? gc.timedBonusController->NextIn() : -1;
            return refused(next < 0 ? "no timed bonus is flying and none is scheduled"
                                    : "no timed bonus is flying; the next one comes in " + std::to_string(static_cast<int>(std::ceil(next))) + " s");
        }
        if (!TimedBonus::canHit) return refused("taps on timed bonuses do not count right now");
        flying->GrantBonus();
    }
    // The offer, the balances and the counter are noted before the reward is granted: the panel
    // may drop its offer then, and the gains below are differences from these values.
    const TimedBonusType type = panel->Type();
    const std::string reward = panel->bonusText->PlainText();
    const double gold = gc.Gold();
    const int diamonds = gc.Diamond();
    const uint64_t counted = gc.stats.timedBonus;
    if (video) panel->ShowVideo();
    else panel->GrantNormalBonus();
    // Success is judged by the statistics counter having gone up, not by the call, so a grant that
    // came to nothing answers false.
    Json answer{{"collected", gc.stats.timedBonus > counted}, {"type", TimedBonusTypeName(type)}, {"video", video}, {"offered", reward}};
    if (type == TimedBonusType::Gold) answer["gold"] = gc.Gold() - gold;
    if (type == TimedBonusType::Diamond) answer["diamonds"] = gc.Diamond() - diamonds;
    // Null for rewards that are no power-up, such as gold; for the others the state shows whether
    // it started.
    if (PowerUp* p = TimedBonus::PowerUpFor(type)) {
        answer["powerUp"] = p->KindName();
        answer["state"] = PowerUp::StateText(p->state);
    }
    answer["timedBonusCount"] = gc.stats.timedBonus;
    answer["timedBonus"] = TimedBonusState(gc, _scene);
    return Answer(std::move(answer));
}

std::string Console::BonusTimedSend(Args args) {
    ArgCount(args, 0, 0);
    GameController& gc = *_scene.controller;
    gc.GenerateTimedBonus();
    // Tells whether a bonus is live after the call. The path is that of the last one in the list,
    // which need not be the only one.
    Json answer{{"sent", !TimedBonus::Live().empty()}};
    if (!TimedBonus::Live().empty()) answer["path"] = TimedBonus::Live().back()->pathName;
    answer["timedBonus"] = TimedBonusState(gc, _scene);
    return Answer(std::move(answer));
}

std::string Console::BonusDps(Args args) {
    ArgCount(args, 0, 0);
    GameController& gc = *_scene.controller;
    UIAdBonus* panel = UIAdBonus::Instance;
    // The panel holds one offer at a time, so an uncollected timed reward is not pushed aside by
    // the question about the DPS bonus.
    if (panel && panel->HasOffer() && panel->Type() != TimedBonusType::dpsExtra) {
        Json j{{"started", false}, {"reason", "the reward panel is offering a timed bonus's reward; collect it first"}};
        j["dpsBonus"] = DpsBonusState(gc);
        return Answer(std::move(j));
    }
    // Noted before the start, because afterwards a bonus that was running already cannot be told
    // from a fresh one; it is answered as "restarted".
    const bool wasActive = gc.bonusDPSController && gc.bonusDPSController->isActive;
    // The HUD button's offer, answered yes.
    gc.GetDPSBonus();
    // ShowVideo is the yes to the question that GetDPSBonus has put up. Without an offer there is
    // nothing to answer, and the result rests on GetDPSBonus alone.
    if (panel && panel->HasOffer()) panel->ShowVideo();
    Json answer{{"started", gc.bonusDPSController && gc.bonusDPSController->isActive}, {"restarted", wasActive}};
    answer["dpsBonus"] = DpsBonusState(gc);
    return Answer(std::move(answer));
}

std::string Console::RelicBuy(Args args) {
    ArgCount(args, 1, 1);
    const long slot = LongArg(args[0], 0, RelicController::OfferSize - 1);
    GameController& gc = *_scene.controller;
    RelicController& relics = *gc.relicController;
    // A reference to the controller's list, which may change with the purchase. The price and the
    // relic's type are therefore noted before BuyRelic.
    const std::vector<Relic*>& offer = relics.GetRelicsToBuy();
    const int32_t price = relics.GetNewRelicCost();
    Json answer{{"bought", false}, {"price", price}};
    // The slot can be a valid number and still be empty, when fewer relics are left to offer than
    // the market has places.
    if (static_cast<size_t>(slot) >= offer.size()) {
        answer["reason"] = offer.empty() ? "every relic is bought" : "the offer has " + std::to_string(offer.size()) + " relics";
    } else {
        Relic* relic = offer[static_cast<size_t>(slot)];
        answer["type"] = RelicTypeName(relic->relicType);
        // BuyRelic makes its own check of the relic gold and reports it through its result;
        // nothing is compared here.
        if (gc.BuyRelic(relic)) answer["bought"] = true;
        else answer["reason"] = "not enough relic gold";
    }
    answer["relicGold"] = gc.RelicGold();
    answer["offer"] = RelicOffer(relics);
    return Answer(std::move(answer));
}

std::string Console::RelicUp(Args args) {
    ArgCount(args, 1, 2);
    // Accepts a kind by name or by number; the answer gives the name in both cases.
    const std::optional<RelicType> type = ParseRelicType(args[0]);
    if (!type) throw UsageError{};
    const long n = args.size() > 1 ? LongArg(args[1], 1, Relic::MaxLevelsCounted) : 1;
    GameController& gc = *_scene.controller;
    // Null when this kind is not bought yet. The answer then ends early, without a price, as there
    // is no relic to reckon it from.
    Relic* relic = gc.relicController->Bought(*type);
    Json answer{{"leveledUp", false}, {"type", RelicTypeName(*type)}};
    if (!relic) {
        answer["reason"] = "this relic is not bought";
        return Answer(std::move(answer));
    }
    const double price = relic->SumLevelCost(static_cast<int>(n));
    answer["price"] = price;
    // A maxLevel of 0 means no limit. With a limit of 25 and a relic at level 20, asking for 10
    // would reach 30 and is refused with "only 5 levels left". The request is met in full or not
    // at all, unlike powerup buy, which buys as many as it can.
    if (relic->maxLevel != 0 && relic->level + n > relic->maxLevel) {
        answer["reason"] = relic->level >= relic->maxLevel ? "at its highest level"
                                                          : "only " + std::to_string(relic->maxLevel - relic->level) + " levels left";
    } else if (price > gc.RelicGold()) {
        answer["reason"] = "not enough relic gold";
    } else {
        relic->LevelUp(static_cast<int>(n), true);
        answer["leveledUp"] = true;
    }
    answer["level"] = relic->level;
    answer["relicGold"] = gc.RelicGold();
    return Answer(std::move(answer));
}

std::string Console::RelicRefresh(Args args) {
    ArgCount(args, 0, 0);
    GameController& gc = *_scene.controller;
    RelicController& relics = *gc.relicController;
    // Noted before the refresh, which uses one up; the count in the answer is read afterwards and
    // shows what remains.
    const bool ok = relics.AvailableRefreshes() > 0;
    // Through the market window when it is open, so its slots follow.
    if (ok) {
        if (_scene.ui->RelicShop().IsOpen()) _scene.ui->RelicShop().RefreshRelicsToBuy();
        else relics.RefreshRelicsToBuy();
    }
    Json answer{{"refreshed", ok}, {"availableRefreshes", relics.AvailableRefreshes()}, {"offer", RelicOffer(relics)}};
    if (!ok) answer["reason"] = "no refresh left";
    return Answer(std::move(answer));
}

std::string Console::Bonus(Args args) {
    // The second word chooses the action. Forms without options must have exactly two words, while
    // the others pass on the rest with subspan(2) and let their handler count it. Whatever fits
    // none of the lines ends as a usage error.
    if (args.size() == 2 && args[0] == "daily" && args[1] == "collect") return BonusDailyCollect();
    if (args.size() >= 2 && args[0] == "timed" && args[1] == "collect") return BonusTimed(args.subspan(2));
    if (args.size() >= 2 && args[0] == "timed" && args[1] == "send") return BonusTimedSend(args.subspan(2));
    if (args.size() == 2 && args[0] == "timed" && args[1] == "tap") return BonusTimedTap();
    if (args.size() >= 2 && args[0] == "dps" && args[1] == "start") return BonusDps(args.subspan(2));
    throw UsageError{};
}

std::string Console::BonusDailyCollect() {
    GameController& gc = *_scene.controller;
    auto refused = [&](const std::string& reason) {
        return Answer(Json{{"collected", false}, {"reason", reason}, {"dailyBonus", DailyBonusState(gc)}});
    };
    // The checks go from the general to the particular: without network time no date can be
    // compared, so the day count is asked only after this test.
    if (!CustomDateTime::IsAvailable()) return refused("the daily bonus follows network time, which is not known yet");
    if (gc.tutorialPart != -1) return refused("the tutorial is not over yet");
    // Whole days since the last collection: 0 means today's is taken, a negative number that the
    // clock stands before that collection, and only a positive one leads on to the panel.
    const int days = DailyBonusController::DaysSinceLastBonus();
    if (days == 0) return refused("today's bonus is collected already; the next one comes after local midnight");
    if (days < 0) return refused("the clock is earlier than the last collection; the next bonus comes on a later day");
    UIDailyBonus& panel = _scene.ui->DailyBonus();
    if (!panel.IsOpen()) panel.Show();
    if (!panel.todayBonus) return refused("the panel has no bonus for today");
    // Copied before Close, which does the collecting and may clear the panel's bonus. The balances
    // in the answer are read after it and contain the reward.
    const DailyBonus bonus = *panel.todayBonus;
    panel.Close();
    return Answer(Json{{"collected", true},
                       {"day", bonus.day},
                       {"type", DailyBonusTypeName(bonus.type)},
                       {"quantity", bonus.quantity},
                       {"gold", gc.Gold()},
                       {"relicGold", gc.RelicGold()},
                       {"diamond", gc.Diamond()},
                       {"dailyBonus", DailyBonusState(gc)}});
}

std::string Console::ShopBuy(Args args) { return ShopPress(args, false); }

std::string Console::ShopUse(Args args) { return ShopPress(args, true); }

// Serves both shop commands. They differ in the key of the result and in that shop use insists on
// a stored use, while shop buy may also spend diamonds.
std::string Console::ShopPress(Args args, bool storedUseOnly) {
    ArgCount(args, 1, 1);
    const std::optional<ShopItemDiamond> type = ParseShopItemDiamond(args[0]);
    if (!type) throw UsageError{};
    GameController& gc = *_scene.controller;
    UIShop* entry = _scene.shop ? _scene.shop->Entry(*type) : nullptr;
    // Covers a scene without a shop as well as an entry without an item, so both can be
    // dereferenced from here on.
    if (!entry || !entry->item) return Error("the diamond shop has no entries");
    const ShopItem& item = *entry->item;
    const char* field = storedUseOnly ? "used" : "bought";
    Json answer{{field, false}, {"item", ShopItemDiamondName(*type)}};
    // Each answer past this point ends here. item is a reference and the balances are read when it
    // runs, so the figures are those after the click, if there was one.
    auto finish = [&](Json j) {
        j["qty"] = item.amount;
        j["diamond"] = gc.Diamond();
        j["gold"] = gc.Gold();
        j["relicGold"] = gc.RelicGold();
        return Answer(std::move(j));
    };
    // Asked before the lock, and before the click in particular: without a stored use the button
    // would go on to spend diamonds, which shop use must not do.
    if (storedUseOnly && item.amount <= 0) {
        answer["reason"] = "no stored use of this item (the daily bonus hands them out)";
        return finish(std::move(answer));
    }
    if (std::string lock = entry->LockReason(gc.Diamond()); !lock.empty()) {
        answer["reason"] = "the entry is locked: " + lock;
        return finish(std::move(answer));
    }
    // What the entry's button runs on a click, so the purchase goes exactly as one does (also with the
    // diamonds tab closed, when the button itself is hidden).
    const int qtyBefore = item.amount;
    const int diamondsBefore = gc.Diamond();
    entry->Click();
    // A stored count going from 2 to 1 means "storedUse"; with the count unchanged, diamonds going
    // from 50 to 30 mean "diamonds"; if neither fell, nothing was bought.
    const char* spent = item.amount < qtyBefore ? "storedUse" : gc.Diamond() < diamondsBefore ? "diamonds" : "nothing";
    // The string_view makes this a comparison of the characters; two const char* would compare
    // addresses.
    answer[field] = std::string_view(spent) != "nothing";
    answer["spent"] = spent;
    return finish(std::move(answer));
}

std::string Console::Quit(Args args) {
    ArgCount(args, 0, 0);
    // Set before the save and kept if the save fails: the game ends either way, and the answer
    // carries the reason.
    _quit = true;
    // Like closing the window: the notifications for the time away, then the save.
    _scene.controller->SetAlarms();
    const GameController::SaveOutcome outcome = _scene.controller->SaveNow();
    Json j{{"quit", true}, {"saved", outcome.saved}};
    if (!outcome.saved) j["reason"] = outcome.error;
    return Answer(std::move(j));
}

std::string Console::TutorialSkip(Args args) {
    ArgCount(args, 0, 0);
    GameController& gc = *_scene.controller;
    // Taken before Skip, which alters both, so the answer can tell where the tutorial stood and
    // whether it was running at all.
    const bool running = _scene.tutorial && _scene.tutorial->Machine().enabled;
    const int part = gc.tutorialPart;
    if (_scene.tutorial) _scene.tutorial->Skip();
    return Answer(Json{{"skipped", running}, {"from", part}, {"tutorialPart", gc.tutorialPart}});
}

std::string Console::BonusTimedTap() {
    // Only the tap, as the window's click on the bonus: the reward panel opens and waits for its buttons.
    GameController& gc = *_scene.controller;
    Json j{{"tapped", false}};
    TimedBonus* flying = nullptr;
    for (TimedBonus* bonus : TimedBonus::Live())
        if (!bonus->Gone() && !flying) flying = bonus;
    // An open panel is ruled out first, since it can show only one reward. Unlike BonusTimed,
    // which would go on to collect that reward, this command leaves it untouched.
    if (UIAdBonus::Instance && UIAdBonus::Instance->HasOffer()) j["reason"] = "the reward panel is open already";
    else if (!flying) j["reason"] = "no timed bonus is flying";
    else if (!TimedBonus::canHit) j["reason"] = "taps on timed bonuses do not count right now";
    else {
        flying->GrantBonus();
        j["tapped"] = true;
    }
    // Taken after the tap, so type and reward of the offer just opened are in the answer.
    j["timedBonus"] = TimedBonusState(gc, _scene);
    return Answer(std::move(j));
}

}  // namespace game

namespace game {

std::string Console::ServicesSignIn(Args args) {
    ArgCount(args, 0, 4);  // a name of up to four words, one space between them
    GameServices* services = _scene.services;
    DesktopServices* desktop = _scene.desktopServices;
    if (!services || !desktop) return Answer(Json{{"signedIn", false}, {"reason", NoServices}});
    const std::string name = JoinWords(args);
    // Signed in and no name given: nothing to do, and the answer says so with "already". Reading
    // the profile's name relies on a signed-in player having a profile.
    if (name.empty() && services->isSignIn)
        return Answer(Json{{"signedIn", true}, {"profile", desktop->Profile()->name}, {"already", true}});
    if (!name.empty()) {
        std::string error;
        // The name is settled before SignIn, so the sign-in happens under it. A player who is
        // signed in already passes through here as well, which is how a rename works.
        if (!desktop->ChooseName(name, error)) return Answer(Json{{"signedIn", false}, {"reason", error}});
    } else if (!desktop->Profile()) {
        return Answer(Json{{"signedIn", false}, {"reason", "there is no profile on this machine yet: give its name"}});
    }
    services->SignIn();
    // SignIn's effect is read back from the flag, and only after this test is the profile used for
    // the answer.
    if (!services->isSignIn)
        return Answer(Json{{"signedIn", false}, {"reason", "the profile could not be kept (the log says why)"}});
    return Answer(Json{{"signedIn", true}, {"profile", desktop->Profile()->name}, {"id", desktop->Profile()->id}});
}

std::string Console::ServicesSignOut(Args args) {
    ArgCount(args, 0, 0);
    GameServices* services = _scene.services;
    if (!services) return Answer(Json{{"signedOut", false}, {"reason", NoServices}});
    // Tells a needless request apart from a real sign-out, which changes how the next start
    // behaves.
    if (!services->isSignIn) return Answer(Json{{"signedOut", false}, {"reason", "not signed in"}});
    services->SignOut();
    return Answer(Json{{"signedOut", true}});
}

std::string Console::CloudSave(Args args) {
    ArgCount(args, 0, 1);
    GameServices* services = _scene.services;
    DesktopServices* desktop = _scene.desktopServices;
    if (!services || !desktop) return Answer(Json{{"saved", false}, {"reason", NoServices}});
    if (!services->isSignIn) return Answer(Json{{"saved", false}, {"reason", "not signed in (services signin NAME)"}});
    SavedGameMetadata chosen;  // no name: a new slot, as the selection screen's "new save"
    if (!args.empty()) {
        const std::string slot(args[0]);
        // Looked up first, so a mistyped slot is refused rather than created as a new one.
        const std::optional<SavedGameMetadata> found = desktop->Cloud().FindSavedGame(slot);
        if (!found) return Answer(Json{{"saved", false}, {"reason", "there is no saved game " + Echoed(slot) + " to save over"}});
        if (!found->conflictOf.empty())
            return Answer(Json{{"saved", false}, {"reason", Echoed(slot) + " is a conflict copy: the game never writes over one"}});
        chosen = *found;
    }
    // Forgets the outcome of any earlier operation; otherwise an old commit could be taken for the
    // result of this save.
    desktop->ClearOutcome();
    // Enters where the selection screen would report the player's choice, so the steps after it
    // are the ones a save from the screen takes.
    services->OnSavedGameSelectedForSave(true, chosen);
    const DesktopServices::Outcome& outcome = desktop->LastOutcome();
    // A save ends with a "commit". If the last step was a successful "open", the slot was ready
    // but the game had nothing to write; otherwise the error of the step that failed is given.
    if (outcome.operation != "commit") {
        const std::string why = outcome.operation == "open" && outcome.ok ? "the game cannot be saved now (it is not running)"
                                                                         : outcome.error;
        return Answer(Json{{"saved", false}, {"reason", why}});
    }
    if (!outcome.ok) return Answer(Json{{"saved", false}, {"slot", outcome.fileName}, {"reason", outcome.error}});
    Json j{{"saved", true}};
    // Read back from the folder, so the answer describes the slot as it was written. The slot's
    // keys are copied to the top level, beside "saved"; if it cannot be found again, its name
    // alone is given.
    if (const std::optional<SavedGameMetadata> written = desktop->Cloud().FindSavedGame(outcome.fileName)) {
        Json slot = SlotState(*written);
        for (auto it = slot.begin(); it != slot.end(); ++it) j[it.key()] = it.value();
    } else {
        j["slot"] = outcome.fileName;
    }
    // The default counts a missing key as no cover, which is the case when the slot could not be
    // read back.
    if (!j.value("cover", false)) j["coverNote"] = "no cover picture: the game has no window";
    return Answer(std::move(j));
}

std::string Console::CloudLoad(Args args) {
    ArgCount(args, 1, 1);
    GameServices* services = _scene.services;
    DesktopServices* desktop = _scene.desktopServices;
    if (!services || !desktop) return Answer(Json{{"loaded", false}, {"reason", NoServices}});
    if (!services->isSignIn) return Answer(Json{{"loaded", false}, {"reason", "not signed in (services signin NAME)"}});
    const std::string slot(args[0]);
    const std::optional<SavedGameMetadata> found = desktop->Cloud().FindSavedGame(slot);
    if (!found) {
        // Say what is wrong with it: missing, or damaged and skipped.
        std::vector<uint8_t> bytes;
        std::string error = "there is no such saved game";
        // Called only for its error text; the bytes are not used. The text set before stays in
        // place if the call gives no other.
        desktop->Cloud().ReadSavedGame(slot, bytes, error);
        return Answer(Json{{"loaded", false}, {"slot", slot}, {"reason", "the saved game cannot be used: " + error}});
    }
    desktop->ClearOutcome();
    services->OnSavedGameSelectedForLoad(true, *found);
    const DesktopServices::Outcome& outcome = desktop->LastOutcome();
    // ClearOutcome ran before the load, so a "read" found here belongs to this command; anything
    // else means that the load stopped earlier.
    if (outcome.operation != "read" || !outcome.ok)
        return Answer(Json{{"loaded", false}, {"slot", slot}, {"reason", outcome.error}, {"level", _scene.controller->level}});
    // Reading the file is not enough: the controller's flag tells whether the game really took the
    // save over or kept playing its own.
    if (!_scene.controller->loadedFromCloud)
        return Answer(Json{{"loaded", false},
                           {"slot", slot},
                           {"reason", "the saved game could not be deciphered or read; the game goes on from this machine's save"},
                           {"level", _scene.controller->level}});
    // "level" is that of the game now running and "savedLevel" the one the slot's metadata gave
    // before the load.
    return Answer(Json{{"loaded", true}, {"slot", slot}, {"level", _scene.controller->level}, {"savedLevel", found->level}});
}

std::string Console::CloudList(Args args) {
    ArgCount(args, 0, 0);
    GameServices* services = _scene.services;
    DesktopServices* desktop = _scene.desktopServices;
    if (!services || !desktop) return Answer(Json{{"slots", Json::array()}, {"reason", NoServices}});
    if (!services->isSignIn)
        return Answer(Json{{"slots", Json::array()}, {"reason", "not signed in (services signin NAME)"}});
    Json slots = Json::array();
    // Conflict copies are in this list as well, marked by SlotState, and can be given to cloud
    // load by the slot name shown.
    for (const SavedGameMetadata& m : desktop->Cloud().ListSavedGames()) slots.push_back(SlotState(m));
    return Answer(Json{{"folder", desktop->Cloud().Root()}, {"slots", std::move(slots)}});
}

std::string Console::Leaderboard(Args args) {
    ArgCount(args, 0, 0);
    GameServices* services = _scene.services;
    DesktopServices* desktop = _scene.desktopServices;
    if (!services || !desktop) return Answer(Json{{"signedIn", false}, {"reason", NoServices}});
    if (!services->isSignIn) return Answer(Json{{"signedIn", false}, {"reason", "not signed in (services signin NAME)"}});
    // Every profile of the folder with its level, best first.
    const std::string board(ServiceIds::leaderboard_top_level);
    // Filled by the callback, which writes to this local by reference. The code goes on to use it
    // at once, so LoadScores has to call back before it returns; the same holds for LoadUsers.
    ScoreList scores;
    desktop->LoadScores(board, LeaderboardStart::TopScores, GameServices::LeaderboardRows, LeaderboardCollection::Social,
                        [&](const ScoreList& list) { scores = list; });
    std::vector<std::string> ids;
    for (const ScoreEntry& s : scores.scores) ids.push_back(s.userId);
    std::vector<UserProfile> users;
    desktop->LoadUsers(ids, [&](const std::vector<UserProfile>& found) { users = found; });
    Json players = Json::array();
    for (const ScoreEntry& s : scores.scores) {
        // Scores and profiles are matched by id. A score whose profile was not found stays in the
        // list with an empty name, so the ranks have no gaps.
        const auto user = std::find_if(users.begin(), users.end(), [&](const UserProfile& u) { return u.userId == s.userId; });
        players.push_back(Json{{"rank", s.rank},
                               {"name", user != users.end() ? user->displayName : std::string()},
                               {"level", s.value},
                               {"own", s.userId == scores.player.userId}});
    }
    // The snapshot the warp is given: the other players at the current level or beyond.
    services->LoadLeaderboardScores();
    const LeaderboardData& data = *services->leaderboardData;
    Json levels = Json::array();
    for (const auto& [level, list] : data.usersData) {
        // Pointers into data, so ordering them moves no records and leaves the snapshot as the
        // warp gets it.
        std::vector<const UserData*> ordered;
        for (const UserData& u : list) ordered.push_back(&u);
        // Friends come first and each group keeps its order, which a plain partition would not
        // promise: with B and D as friends, A B C D becomes B D A C.
        std::stable_partition(ordered.begin(), ordered.end(), [](const UserData* u) { return u->isFriend; });
        Json names = Json::array();
        for (const UserData* u : ordered)
            names.push_back(Json{{"name", u->name}, {"friend", u->isFriend}, {"socialRank", u->socialRank}, {"publicRank", u->publicRank}});
        levels.push_back(Json{{"level", level}, {"players", std::move(names)}});
    }
    return Answer(Json{{"signedIn", true},
                       {"rank", scores.player.rank},
                       {"imFirst", data.imFirst},
                       {"players", std::move(players)},
                       {"levels", std::move(levels)}});
}

}  // namespace game
