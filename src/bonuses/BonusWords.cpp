/*
 * Turns word keys into display text from one fixed table and fills a figure into the text where it
 * has a slot. The overload with a value builds on the plain lookup, so both treat an unknown key
 * alike.
 */
#include "bonuses/BonusWords.h"

#include <map>

#include "core/Const.h"

namespace game {

namespace {

// Built once, on the first call, and kept for the rest of the program, so the returned reference
// stays valid. The transparent comparator std::less<> lets find take a string_view without
// building a std::string for each lookup.
const std::map<std::string, std::string, std::less<>>& Words() {
    static const std::map<std::string, std::string, std::less<>> words = {
        // The reward panel.
        {"SuperRewards", "Super reward!"},
        {"RewardGold", "#value0 gold"},
        {"RewardAutoshooter", "Auto shooter for #value0"},
        {"RewardAlliesDamage", "Allies' damage up for #value0"},
        {"RewardAlliesSpeed", "Allies' speed up for #value0"},
        {"RewardCritical", "Critical chance up for #value0"},
        {"RewardPlayerDamage", "Tap damage up for #value0"},
        {"RewardIncreaseGold", "Double gold for #value0"},
        {"RewardAutofinger", "Auto finger for #value0"},
        {"RewardDiamond", "#value0 diamond"},
        {"WatchVideo", "No ads on desktop: take the 5x reward"},
        {"NoVideo", "No video right now"},
        {"NoAds_TimedBonus", "Ads are off: take the 5x reward"},
        {"WatchVideoDPS", "No ads on desktop: start it now?"},
        {"NoAds_DPSBonus", "Ads are off: start it now?"},
        {"GetReward", "Take"},
        {"GetReward5X", "Take 5x"},
        {"Yes", "Yes"},
        {"No", "No"},
        // The DPS bonus.
        {"TitleDPSBonus", "DPS bonus"},
        {"DescriptionDPSBonus", "+#value0% damage for every ship for 4 hours"},
        {"GetDPSBonus", "Get DPS bonus"},
        {"DPSBonusActive", "DPS bonus #value0"},
        // Notifications at quit.
        {"PowerUpAlarmTitle", "Power-ups ready"},
        {"PowerUpAlarmDescription", "Your power-ups are charged again. Come back and use them!"},
        {"DPSAlarmTitle", "DPS bonus over"},
        {"DPSAlarmDescription", "Your DPS bonus has run out. Get another one!"},
        {"HoursAlarmTitle", "Offline gold is full"},
        {"HoursAlarmDescription", "Your fleet has earned all the gold it can while you are away."},
        {"DailyBonusAlarmTitle", "Daily bonus"},
        {"DailyBonusAlarmDescription", "Your daily bonus is waiting. Do not lose your streak!"},
        {"ReengagementTitle", "The fleet misses you"},
        {"ReengagementDescription", "The enemy is gathering. Come back and fight!"},
    };
    return words;
}

}  // namespace

std::string BonusWords::Text(std::string_view word) {
    const auto& words = Words();
    auto it = words.find(word);
    // A missing key comes back as its own text, so a gap in the table shows on screen instead of
    // failing.
    return it == words.end() ? std::string(word) : it->second;
}

std::string BonusWords::Text(std::string_view word, std::string_view value) {
    std::string text = Text(word);
    // The slot is put together from Const::stringValue, so that constant and the marker written in
    // the table have to change together.
    const std::string slot = std::string(Const::stringValue) + "0";
    // The search goes on behind the inserted value, so a value that itself contains the slot is
    // not expanded again and the loop ends. In "DPS bonus #value0" the slot is at 10; after
    // putting in "15s" the next search starts at 13.
    for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size()))
        text.replace(at, slot.size(), value);
    return text;
}

}  // namespace game
