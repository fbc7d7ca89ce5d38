/*
 * Decides whether a daily bonus is due, which cycle day it falls on and what that day pays. All of
 * it rests on the whole days between the saved collection date and today. CheckDailyBonus is the
 * question to ask first, as it answers false in cases where GetCurrentDailyBonus throws; the day
 * from the latter then goes to GetDailyBonus for the amount.
 */
#include "bonuses/DailyBonusController.h"

#include <cmath>
#include <stdexcept>

#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "engine/DateTime.h"

namespace game {

namespace {

GameController& Controller() {
    if (!GameController::Instance) throw std::runtime_error("Daily Bonus not available: no game");
    return *GameController::Instance;
}

engine::DateTime LastCollection(const GameController& gc) {
    try {
        // Dropping the time of day makes calendar days count, not 24-hour spans: collected at
        // 23:50, the next bonus is due at 00:10.
        return engine::DateTime::FromBinary(gc.loadData.lastDailyBonus).Date();
    } catch (const std::exception&) {
        return engine::DateTime();  // unreadable: as a new game's "never"
    }
}

}  // namespace

int DailyBonusController::DaysSinceLastBonus() {
    const GameController& gc = Controller();
    // Both are local midnights, so the difference is a whole number of days.
    const engine::DateTime today = CustomDateTime::Now().Date();
    const engine::TimeSpan span = today - LastCollection(gc);
    // Floor keeps part days before the last collection negative: half a day back gives -1, where a
    // plain cast would give 0.
    return static_cast<int>(std::floor(static_cast<double>(span.Ticks()) / engine::TimeSpan::TicksPerDay));
}

bool DailyBonusController::CheckDailyBonus() {
    const GameController* gc = GameController::Instance;
    // Tested before DaysSinceLastBonus, which throws without a game or network time.
    if (!gc || !CustomDateTime::IsAvailable()) return false;
    if (gc->tutorialPart != -1) return false;
    return DaysSinceLastBonus() > 0;
}

int DailyBonusController::GetCurrentDailyBonus() {
    const GameController& gc = Controller();
    if (!CustomDateTime::IsAvailable()) throw std::runtime_error("Daily Bonus not available");
    const int days = DaysSinceLastBonus();
    if (days < 1) throw std::runtime_error("Daily Bonus not available");
    // Only a gap of exactly one day goes on with the cycle: streak 3 gives day 4. A finished
    // streak of 15 or a gap of two days falls through to day 1, and a negative saved streak is
    // lifted to 0, which also gives day 1.
    if (days == 1 && gc.loadData.dailyBonusStreak < TOTAL_DAYS) return std::max(0, gc.loadData.dailyBonusStreak) + 1;
    return 1;
}

double DailyBonusController::GetGoldReward(double factor) {
    const GameController& gc = Controller();
    const float c = Enemy::extraGoldChance;
    const float m = Enemy::extraGoldMultiplier;
    // The average gain per enemy: a share c pays 10 * m times as much, the rest pays once. With c
    // = 0.25 and m = 2 this is 0.75 + 5 = 5.75.
    const double extraGold = static_cast<double>(1.0f - c) + static_cast<double>(c) * 10 * static_cast<double>(m);
    return Enemy::GetMaxHP(gc.level) * static_cast<double>(Const::goldMaxPercent) * 10 * factor *
           static_cast<double>(gc.goldMultiplier) * extraGold;
}

std::optional<DailyBonus> DailyBonusController::GetDailyBonus(int day) {
    if (day < 1 || day > TOTAL_DAYS) return std::nullopt;
    const GameController& gc = Controller();
    // The relic days follow the best level ever reached, as its bosses would have paid.
    const double relics = Enemy::PreRelicGoldForLevel(gc.stats.topLevel) * static_cast<double>(gc.relicGoldFromPRGMultiplier);
    DailyBonus bonus;
    bonus.day = day;
    // The braces fill type, quantity and day in the order DailyBonus declares them, so reordering
    // its fields breaks each line. A gold factor of 2 stands for the gold of twenty enemies, as
    // GetGoldReward counts ten per unit.
    switch (day) {
        case 1: bonus = {DailyBonusType::gold, GetGoldReward(1), day}; break;
        case 2: bonus = {DailyBonusType::gold, GetGoldReward(2), day}; break;
        case 3: bonus = {DailyBonusType::diamonds, 2, day}; break;
        case 4: bonus = {DailyBonusType::gold, GetGoldReward(5), day}; break;
        case 5: bonus = {DailyBonusType::alotGold, 1, day}; break;
        case 6: bonus = {DailyBonusType::gold, GetGoldReward(8), day}; break;
        case 7: bonus = {DailyBonusType::diamonds, 5, day}; break;
        case 8: bonus = {DailyBonusType::relics, 2 * relics, day}; break;
        case 9: bonus = {DailyBonusType::gold, GetGoldReward(12), day}; break;
        case 10: bonus = {DailyBonusType::autofinger, 1, day}; break;
        case 11: bonus = {DailyBonusType::gold, GetGoldReward(15), day}; break;
        case 12: bonus = {DailyBonusType::relics, 5 * relics, day}; break;
        case 13: bonus = {DailyBonusType::gold, GetGoldReward(20), day}; break;
        case 14: bonus = {DailyBonusType::diamonds, 20, day}; break;
        // Only day 15 gets here, since the range check above has turned away the rest. Raising
        // TOTAL_DAYS would give the added days this reward too.
        default: bonus = {DailyBonusType::restart, 1, day}; break;
    }
    return bonus;
}

}  // namespace game
