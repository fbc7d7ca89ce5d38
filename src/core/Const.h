/*
 * Holds compile-time values only, with no functions and no state, so code reads them by name
 * without an instance. The members are implicitly inline, so many source files can include the
 * header and still share one definition. Some facts are written more than once, such as a colour
 * as hex text, inside a rich-text tag and as fractions, and nothing ties the copies together.
 */
#pragma once
// The single table of tuning numbers, currency symbols, colours and text fragments. Single-precision
// values keep their float type on purpose: formulas widen them to double exactly (1.53f becomes
// 1.5299999713897705), and the balance relies on those widened values.
#include <cstdint>
#include <limits>
#include <string_view>

namespace game {

// Channels are fractions from 0 to 1. The constants below fill them by position, so reordering the
// fields would swap channels without a compile error.
struct Color {
    float r, g, b, a;
};

struct Const {
    // Player ship.
    static constexpr float playerBaseDamage = 1;
    // Widened to double this is slightly under 0.01, so it does not compare equal to the double
    // literal 0.01.
    static constexpr float playerBaseCritChance = 0.01f;
    static constexpr float playerBaseCritDamage = 1.1f;
    static constexpr float playerBaseLevelUpCost = 5;
    // Written as a ratio, where 1.11 means 11% more, while goldMinPercent's 0.03 is a plain
    // fraction.
    static constexpr float playerLevelUpCostPercent = 1.11f;
    static constexpr float playerLevelUpDamagePercent = 1.08f;
    static constexpr float PlayerConstantDamageUp = 15;

    // Allies.
    static constexpr float allyLevelUpCostPercent = 1.05f;

    // Power-ups.
    static constexpr int powerUpDuration = 30;
    // These are integers, so dividing them drops the fraction: powerUpDuration /
    // powerUpCooldownShort is 0, not 0.1.
    static constexpr int powerUpCooldownShort = 300;
    static constexpr int powerUpCooldownMedium = 900;
    static constexpr int powerUpCooldownLong = 1800;
    static constexpr int requieredLevelAutoShooter = 10;
    static constexpr int requieredLevelIncreaseAlliesSpeed = 30;
    static constexpr int requieredLevelPlayerDamage = 60;
    static constexpr int requieredLevelIncreaseGold = 100;
    static constexpr int requieredLevelAlliesDamage = 140;
    static constexpr int requieredLevelIncreaseCritical = 180;
    static constexpr int requieredLevelRestart = 200;
    static constexpr int powerUpStepLevel = 180;
    // The float nearest to 1/30.
    static constexpr float autoFinger = 0.033333335f;

    // Enemies and stages.
    static constexpr float enemyBaseHP = 20;
    static constexpr float enemyHPIncrease = 1.53f;
    static constexpr float bossHPMultiplier = 7;
    static constexpr float goldMinPercent = 0.03f;
    static constexpr float goldMaxPercent = 0.07f;
    static constexpr float enemyExtraGoldChance = 0.01f;
    static constexpr double enemyExtraGoldAmount = 10;
    static constexpr int enemiesPerLevel = 10;
    static constexpr float bossTimeDefeat = 30;
    static constexpr float enemyInitialInvulnerability = 1;
    static constexpr int playerDistanceToEnemy = 50;
    static constexpr int nextEnemyDistance = 150;
    static constexpr int enemyPositionAngle = 20;
    static constexpr uint32_t positionResetCount = 15;

    // Offline earnings and notifications.
    static constexpr float offlineGoldMultiplier = 0.25f;
    static constexpr int MaxHoursOfflineGold = 8;
    static constexpr int ReengagementDays = 2;

    // Bonuses.
    static constexpr int timedBonusFrecuency = 120;
    // Already a double, so nothing is widened; as 1.2f it would become about 1.20000005 and shift
    // the results.
    static constexpr double BonusDPS = 1.2;
    static constexpr int BonusDPSHours = 4;
    // The rise in BonusDPS as a percentage, (1.2 - 1) * 100, kept in step by hand.
    static constexpr std::string_view BonusDPSText = "20";

    // Currency symbols and their rich-text forms.
    static constexpr std::string_view gold = "$ ";
    static constexpr std::string_view goldColor = "#25FF3AFF";
    static constexpr std::string_view goldRich = "<color=#25FF3AFF>$ </color>";
    static constexpr std::string_view relicGold = "& ";
    static constexpr std::string_view relicGoldColor = "#24FFE5FF";
    static constexpr std::string_view relicGoldRich = "<color=#24FFE5FF>& </color>";
    static constexpr std::string_view preRelicGold = "* ";
    static constexpr std::string_view preRelicGoldColor = "#E4C822FF";
    static constexpr std::string_view preRelicGoldRich = "<color=#E4C822FF>* </color>";
    // Has no trailing space, unlike the other three symbols, though diamondRich puts one before
    // its closing tag.
    static constexpr std::string_view diamond = "\u00BA";
    static constexpr std::string_view diamondColor = "#FF2474FF";
    static constexpr std::string_view diamondRich = "<color=#FF2474FF>\u00BA </color>";

    // Colours (whole 255ths, opaque).
    static constexpr Color disabledColor{102 / 255.0f, 102 / 255.0f, 102 / 255.0f, 1};
    // Same colour as goldColor: 0x25 is 37, 0xFF is 255, 0x3A is 58. The next three match their
    // hex strings too, so change both forms together.
    static constexpr Color colorGold{37 / 255.0f, 255 / 255.0f, 58 / 255.0f, 1};
    static constexpr Color colorDiamond{255 / 255.0f, 36 / 255.0f, 116 / 255.0f, 1};
    static constexpr Color colorRelic{36 / 255.0f, 255 / 255.0f, 229 / 255.0f, 1};
    static constexpr Color colorPreRelicGold{228 / 255.0f, 200 / 255.0f, 34 / 255.0f, 1};
    static constexpr Color yesColor{0 / 255.0f, 200 / 255.0f, 65 / 255.0f, 1};
    static constexpr Color noColor{195 / 255.0f, 21 / 255.0f, 22 / 255.0f, 1};
    static constexpr Color damageColor{255 / 255.0f, 40 / 255.0f, 0 / 255.0f, 1};

    // Text fragments.
    static constexpr std::string_view stringPlus = "+ ";
    static constexpr std::string_view stringPercent = "%";
    static constexpr std::string_view stringSpace = " ";
    static constexpr std::string_view stringEmpty = "";
    static constexpr std::string_view stringBar = " / ";
    static constexpr std::string_view stringValue = "#value";

    // Save file.
    static constexpr std::string_view saveFileName = "/save.json";
};

}  // namespace game
