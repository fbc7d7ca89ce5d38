#pragma once
// Lifetime statistics, saved with the game. Date-times are in their 64-bit binary form.
#include <cstdint>

#include "engine/Record.h"

namespace game {

struct Stats {
    double gold = 0;
    uint32_t enemyKills = 0;
    uint32_t bossKills = 0;
    uint32_t extraGoldKills = 0;
    uint64_t taps = 0;
    uint64_t criticals = 0;
    int32_t topLevel = 0;
    int32_t restarts = 0;
    int64_t firstPlayDate = 0;
    bool firstPlayOnline = false;
    int64_t lastRestartDate = 0;
    bool lastRestartIsOnline = false;
    double totalHoursPlayed = 0;
    double relicGold = 0;
    uint64_t timedBonus = 0;
};
SW_RECORD_DECLARE(Stats)

}  // namespace game
