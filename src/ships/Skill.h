#pragma once
// An ally's skill: bought once for gold when the ally has reached the skill's level, it raises one
// figure of the run for good (until the next restart or load rebuilds the skills unbought). Each ally
// carries ten; the kind and size of each come from the ally configuration. The nine kinds are small
// classes that only differ in the figure they raise, so they live here beside their base.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace game {

class Ally;
struct Sprite;

enum class SkillType : int32_t {
    damageMultiplier = 0,
    alliesDamageMultiplier = 1,
    alliesTapDamage = 2,
    tapMultiplier = 3,
    increaseGold = 4,
    tapCriticalChance = 5,
    tapCriticalDamage = 6,
    extraGoldChance = 7,
    extraGoldAmount = 8,
};
constexpr int SkillTypeCount = 9;
// The enumerator's name ("tapCriticalChance"); also the stem of the skill pictures.
std::string_view SkillTypeName(SkillType type);

class Skill {
public:
    virtual ~Skill() = default;
    Skill(const Skill&) = delete;
    Skill& operator=(const Skill&) = delete;

    Ally* ally = nullptr;
    int32_t levelRequired = 0;
    double cost = 0;
    float value = 0;
    SkillType skillType = SkillType::damageMultiplier;
    bool applied = false;
    std::string name;
    std::string description;

    // Buys the skill (charge: pays its cost and tells the ally's panels) or restores it free from a
    // saved game; then the kind's effect. Callers make sure it is not applied yet.
    virtual void Apply(bool charge) = 0;

    // The buying rules, kept here so the skill rows, the unlock-all button and the console agree.
    // The ally has the skill's level.
    bool Unlocked() const;
    bool Affordable(double gold) const { return cost <= gold; }
    // Unlocked and paid for by gold, bought already or not.
    bool InReach(double gold) const { return Unlocked() && Affordable(gold); }
    // Still to buy, unlocked and paid for by gold.
    bool CanBuy(double gold) const { return !applied && InReach(gold); }
    // Buys the skill with the game's gold when CanBuy allows it; false (and nothing changes) otherwise.
    bool Buy();

    // "TexturesPack/Skills/<kind> 1" once bought, "... 0" before.
    std::string ImageName() const;
    std::shared_ptr<Sprite> Image() const;

    // A skill of the given kind for the ally, unbought.
    static std::unique_ptr<Skill> Create(SkillType type, Ally* owner, int32_t levelRequired, double cost, float value);

protected:
    Skill(SkillType type, std::string nameKey, std::string descriptionKey);
};

// The owning ally's damage, compounding: each one multiplies it by (1 + value).
class AllyDamageSkill : public Skill {
public:
    AllyDamageSkill();
    void Apply(bool charge) override;
};

// The damage of every ally: adds value to the allies controller's factor.
class AlliesDamageSkill : public Skill {
public:
    AlliesDamageSkill();
    void Apply(bool charge) override;
};

// Adds value to the share of the allies' DPS that every tap gains.
class AlliesTapDamageSkill : public Skill {
public:
    AlliesTapDamageSkill();
    void Apply(bool charge) override;
};

// Adds value to the player's tap-damage factor.
class TapDamageSkill : public Skill {
public:
    TapDamageSkill();
    void Apply(bool charge) override;
};

// Adds value to the factor on the gold of every kill.
class IncreaseGoldSkill : public Skill {
public:
    IncreaseGoldSkill();
    void Apply(bool charge) override;
};

// Adds value to the taps' critical chance.
class CritChanceSkill : public Skill {
public:
    CritChanceSkill();
    void Apply(bool charge) override;
};

// Adds value to the taps' critical damage factor.
class CritDamageSkill : public Skill {
public:
    CritDamageSkill();
    void Apply(bool charge) override;
};

// Adds value to the chance that an ordinary enemy is an extra-gold enemy.
class ExtraGoldChanceSkill : public Skill {
public:
    ExtraGoldChanceSkill();
    void Apply(bool charge) override;
};

// Adds value to the gold factor of extra-gold enemies.
class ExtraGoldAmountSkill : public Skill {
public:
    ExtraGoldAmountSkill();
    void Apply(bool charge) override;
};

}  // namespace game
