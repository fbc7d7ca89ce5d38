/*
 * Hands the record macro the names of all fifteen Stats fields, in the order the struct declares
 * them.
 */
#include "core/Stats.h"

#include "engine/RecordJson.h"

namespace game {

SW_RECORD_DEFINE(Stats, gold, enemyKills, bossKills, extraGoldKills, taps, criticals, topLevel, restarts,
                 firstPlayDate, firstPlayOnline, lastRestartDate, lastRestartIsOnline, totalHoursPlayed,
                 relicGold, timedBonus)

}  // namespace game
