/*
 * Builds an ally's skills, sells them for gold and carries out their effects. Create picks the
 * subclass and fills in owner, level, cost and value. Buy checks the rules and calls the virtual
 * Apply, where each kind first runs Skill::Apply to mark the skill and take the cost, then raises
 * its own figure. A restored skill enters at Apply(false) instead. No method here takes an effect
 * back, so a second Apply would count it twice.
 */
#include "ships/Skill.h"

#include "common/TemplateList.h"
#include "core/Enemy.h"
#include "core/GameController.h"
#include "ships/Ally.h"
#include "ships/AlliesController.h"
#include "ships/Player.h"

namespace game {

namespace {

// Indexed by the enumerator's value, so the order must match SkillType: tapMultiplier is 3 and
// finds the fourth name. The names are also part of the picture paths, so changing one changes
// which picture is loaded.
constexpr std::string_view SkillTypeNames[SkillTypeCount] = {
    "damageMultiplier", "alliesDamageMultiplier", "alliesTapDamage", "tapMultiplier",    "increaseGold",
    "tapCriticalChance", "tapCriticalDamage",     "extraGoldChance", "extraGoldAmount",
};

Player* ThePlayer() { return GameController::Instance ? GameController::Instance->player : nullptr; }

}  // namespace

std::string_view SkillTypeName(SkillType type) {
    const int index = static_cast<int>(type);
    // The enumeration can hold any int32_t, so a value cast from a number is checked before it
    // indexes the table.
    if (index < 0 || index >= SkillTypeCount) return "unknown";
    return SkillTypeNames[index];
}

Skill::Skill(SkillType type, std::string nameKey, std::string descriptionKey)
    : skillType(type), name(std::move(nameKey)), description(std::move(descriptionKey)) {}

// Pure virtual in the class yet defined here, because each kind calls it by name before its own
// effect. The gold is not checked: a caller passing true must have done that, as Buy does.
// RefreshSkills fires when applied is already true but the kind's figure is not yet raised.
void Skill::Apply(bool charge) {
    applied = true;
    if (!charge) return;  // a restored skill is paid for already and its panel is drawn afresh
    if (GameController* gc = GameController::Instance) gc->Gold(gc->Gold() - cost);
    if (ally) ally->RefreshSkills.Invoke();
}

// Reaching the level exactly is enough; a skill without an owner stays locked.
bool Skill::Unlocked() const { return ally && ally->level >= levelRequired; }

bool Skill::Buy() {
    GameController* gc = GameController::Instance;
    // A cost equal to the gold passes. With 250 gold and a cost of 100, Apply leaves 150.
    if (!gc || !CanBuy(gc->Gold())) return false;
    Apply(true);
    return true;
}

std::string Skill::ImageName() const {
    return "TexturesPack/Skills/" + std::string(SkillTypeName(skillType)) + " " + (applied ? "1" : "0");
}

std::shared_ptr<Sprite> Skill::Image() const { return TemplateList::Load<Sprite>(ImageName()); }

std::unique_ptr<Skill> Skill::Create(SkillType type, Ally* owner, int32_t levelRequired, double cost, float value) {
    std::unique_ptr<Skill> skill;
    // Without a default case, a compiler that checks switches can point out a new enumerator left
    // out here. A value outside the enumeration leaves skill null, so callers must allow for a
    // null result.
    switch (type) {
        case SkillType::damageMultiplier: skill = std::make_unique<AllyDamageSkill>(); break;
        case SkillType::alliesDamageMultiplier: skill = std::make_unique<AlliesDamageSkill>(); break;
        case SkillType::alliesTapDamage: skill = std::make_unique<AlliesTapDamageSkill>(); break;
        case SkillType::tapMultiplier: skill = std::make_unique<TapDamageSkill>(); break;
        case SkillType::increaseGold: skill = std::make_unique<IncreaseGoldSkill>(); break;
        case SkillType::tapCriticalChance: skill = std::make_unique<CritChanceSkill>(); break;
        case SkillType::tapCriticalDamage: skill = std::make_unique<CritDamageSkill>(); break;
        case SkillType::extraGoldChance: skill = std::make_unique<ExtraGoldChanceSkill>(); break;
        case SkillType::extraGoldAmount: skill = std::make_unique<ExtraGoldAmountSkill>(); break;
    }
    if (!skill) return nullptr;  // the configuration reader refuses kinds outside the table
    skill->ally = owner;
    skill->levelRequired = levelRequired;
    skill->cost = cost;
    skill->value = value;
    return skill;
}

// ---------------------------------------------------------------------------------------------------
// The nine kinds

AllyDamageSkill::AllyDamageSkill() : Skill(SkillType::damageMultiplier, "AllyDamageSkillName", "AllyDamageSkillDesc") {}

void AllyDamageSkill::Apply(bool charge) {
    Skill::Apply(charge);
    if (!ally) return;
    // Multiplies where the other kinds add: two skills of 0.5 take a factor of 1 to 1.5 and then
    // to 2.25, not 2. The recalculation has to follow the change to pick it up.
    ally->damageSkillMultiplier *= 1.0f + value;
    ally->RecalculateDamage(true);
}

AlliesDamageSkill::AlliesDamageSkill()
    : Skill(SkillType::alliesDamageMultiplier, "AlliesDamageSkillName", "AlliesDamageSkillDesc") {}

void AlliesDamageSkill::Apply(bool charge) {
    Skill::Apply(charge);
    AlliesController* allies = ally ? ally->Controller() : nullptr;
    if (!allies) return;
    allies->damageSkillMultiplier += value;
    allies->RecalculateDamage();
}

AlliesTapDamageSkill::AlliesTapDamageSkill()
    : Skill(SkillType::alliesTapDamage, "AlliesTapDamageSkillName", "AlliesTapDamageSkillDesc") {}

void AlliesTapDamageSkill::Apply(bool charge) {
    Skill::Apply(charge);
    AlliesController* allies = ally ? ally->Controller() : nullptr;
    if (!allies) return;
    // Only the controller's tap factor changes, not an ally's own damage, hence
    // RecalculateAlliesDPS rather than the RecalculateDamage that AlliesDamageSkill needs.
    allies->alliesTapDamageMultiplier += value;
    allies->RecalculateAlliesDPS();
}

TapDamageSkill::TapDamageSkill() : Skill(SkillType::tapMultiplier, "TapDamageSkillName", "TapDamageSkillDesc") {}

void TapDamageSkill::Apply(bool charge) {
    Skill::Apply(charge);
    if (Player* player = ThePlayer()) player->DamageMultiplier(player->DamageMultiplier() + value);
}

IncreaseGoldSkill::IncreaseGoldSkill() : Skill(SkillType::increaseGold, "IncreaseGoldSkillName", "IncreaseGoldSkillDesc") {}

void IncreaseGoldSkill::Apply(bool charge) {
    Skill::Apply(charge);
    // ShopController::UpdateGoldAmount multiplies by this same field, so the skill also counts in
    // the shop's gold item.
    if (GameController* gc = GameController::Instance) gc->goldMultiplier += value;
}

CritChanceSkill::CritChanceSkill() : Skill(SkillType::tapCriticalChance, "CritChanceSkillName", "CritChanceSkillDesc") {}

void CritChanceSkill::Apply(bool charge) {
    Skill::Apply(charge);
    if (Player* player = ThePlayer()) {
        player->bonusCritChance += value;
        player->RecalculateCritChance();
    }
}

CritDamageSkill::CritDamageSkill() : Skill(SkillType::tapCriticalDamage, "CritDamageSkillName", "CritDamageSkillDesc") {}

void CritDamageSkill::Apply(bool charge) {
    Skill::Apply(charge);
    if (Player* player = ThePlayer()) {
        player->bonusCritDamage += value;
        player->RecalculateCritDamage();
    }
}

ExtraGoldChanceSkill::ExtraGoldChanceSkill()
    : Skill(SkillType::extraGoldChance, "ExtraGoldChanceSkillName", "ExtraGoldChanceSkillDesc") {}

void ExtraGoldChanceSkill::Apply(bool charge) {
    Skill::Apply(charge);
    // A static figure shared by all enemies, so it needs no null check and does not go away with a
    // single enemy.
    Enemy::extraGoldChance += value;
}

ExtraGoldAmountSkill::ExtraGoldAmountSkill()
    : Skill(SkillType::extraGoldAmount, "ExtraGoldAmountSkillName", "ExtraGoldAmountSkillDesc") {}

void ExtraGoldAmountSkill::Apply(bool charge) {
    Skill::Apply(charge);
    Enemy::extraGoldMultiplier += value;
}

}  // namespace game
