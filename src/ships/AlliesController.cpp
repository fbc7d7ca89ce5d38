/*
 * Recomputes the allies' figures when a shared factor changes and passes the result on. A damage
 * factor goes down to the allies, whose new damage is summed into totalDps; listeners then get the
 * total and the player gets a tap share. With a speed factor the allies themselves call back for
 * the new total. The sound ranking reads the stored total, so it belongs after a recalculation.
 */
#include "ships/AlliesController.h"

#include <algorithm>

#include "core/GameController.h"
#include "ships/Ally.h"
#include "ships/GameConfigSerializer.h"
#include "ships/Player.h"

namespace game {

void AlliesController::DamageRelicMultiplier(float value) {
    damageRelicMultiplier = value;
    RecalculateDamage();
}

void AlliesController::DamagePowerUpMultiplier(float value) {
    damagePowerUpMultiplier = value;
    RecalculateDamage();
}

void AlliesController::DamageSkillMultiplier(float value) {
    damageSkillMultiplier = value;
    RecalculateDamage();
}

void AlliesController::AlliesTapDamageMultiplier(float value) {
    alliesTapDamageMultiplier = value;
    RecalculateAlliesDPS();
}

void AlliesController::AlliesSpeedMultiplier(float value) {
    alliesSpeedMultiplier = value;
    RecalculateShotsPerSecond();
}

void AlliesController::AddAlly(Ally* ally) {
    // A null ally leaves no gap, so those added after it take the earlier configuration entries.
    if (!ally) return;
    ally->Controller(this);
    allies.push_back(ally);
    alliesByDamage.push_back(ally);
}

void AlliesController::AddAllies(const std::vector<Ally*>& newAllies) {
    for (Ally* ally : newAllies) AddAlly(ally);
}

void AlliesController::Restart() {
    // The factors are reset before the loads because Load recomputes damage from them.
    damageSkillMultiplier = 1;
    alliesTapDamageMultiplier = 0;
    damageRelicMultiplier = 1;
    const auto& configs = GameConfigSerializer::allyConfig;
    for (size_t i = 0; i < allies.size() && i < configs.size(); ++i) allies[i]->Load(configs[i]);
}

void AlliesController::RecalculateTotalDPS() {
    double sum = 0;
    for (const Ally* ally : allies) sum += ally->damage * static_cast<double>(ally->shotsPerSecond);
    totalDps = sum;
}

void AlliesController::RecalculateAlliesDPS() {
    RecalculateTotalDPS();
    AlliesDPSChangeAction.Invoke(totalDps);
    // The total and its listeners are served even without a player. With a total of 200 and a
    // factor of 0.05, the player gets 10.
    if (GameController* gc = GameController::Instance; gc && gc->player)
        gc->player->AlliesTapDamage(totalDps * static_cast<double>(alliesTapDamageMultiplier));
}

void AlliesController::RecalculateDamage() {
    // Passing false stops the allies from totalling one by one; the single call below does it once
    // for all.
    for (Ally* ally : allies) ally->RecalculateDamage(false);
    RecalculateAlliesDPS();
}

void AlliesController::RecalculateShotsPerSecond() {
    for (Ally* ally : allies) ally->RecalculateShotsPerSecond(alliesSpeedMultiplier);
}

double AlliesController::GetTotalOfflineDPS() const {
    double sum = 0;
    for (const Ally* ally : allies) sum += ally->GetOfflineDPS();
    return sum;
}

int AlliesController::GetTotalLevels() const {
    int sum = 0;
    for (const Ally* ally : allies) sum += ally->level;
    return sum;
}

void AlliesController::AttenuateSounds() {
    for (Ally* ally : allies) {
        // Before the first ally is bought there is no total to share; nobody has a share then.
        ally->dmgPercent = totalDps > 0 ? static_cast<float>(ally->damage * static_cast<double>(ally->shotsPerSecond) / totalDps)
                                        : 0.0f;
    }
    // Stable, so allies with equal shares keep their list order and the ranking never flickers.
    std::stable_sort(alliesByDamage.begin(), alliesByDamage.end(),
                     [](const Ally* a, const Ally* b) { return a->dmgPercent < b->dmgPercent; });
    // The list is sorted weakest first, so the walk runs backwards. Inactive allies use up no
    // step. With a minimum of 0.5, five active allies get 1, 0.8, 0.6, 0.5 and 0.5.
    float volume = 1;
    for (auto it = alliesByDamage.rbegin(); it != alliesByDamage.rend(); ++it) {
        Ally* ally = *it;
        if (!ally->Active()) continue;
        if (volume < minSoundAttenuation) volume = minSoundAttenuation;
        ally->soundVolume = volume;
        volume -= 0.2f;
    }
}

}  // namespace game
