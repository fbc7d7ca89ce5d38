// The local notifications the game leaves behind when it quits, and their settings.
#include <algorithm>
#include <array>
#include <cmath>

#include "bonuses/BonusDPSController.h"
#include "core/Const.h"
#include "core/CustomDateTime.h"
#include "core/GameController.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "lang/LanguageSet.h"
#include "platform/NativeBridge.h"
#include "powerups/AlliesDamage.h"
#include "powerups/AutoShooter.h"
#include "powerups/IncreaseAlliesSpeed.h"
#include "powerups/IncreaseCritical.h"
#include "powerups/IncreaseGold.h"
#include "powerups/PlayerDamage.h"

namespace game {

namespace {

// Each setting is on unless the player switched it off (stored 0).
bool ReadSetting(const char* key) { return engine::Settings::Shared().GetInt(key, 1) == 1; }

// Saved at once, so a switch flipped just before the game closes is not lost. Only the stored 1
// reads back as on, since ReadSetting compares with 1.
void WriteSetting(const char* key, bool on) {
    engine::Settings::Shared().SetInt(key, on ? 1 : 0);
    engine::Settings::Shared().Save();
}

// In the language in force at quit, when the notices are set.
void Alarm(NativeBridge& bridge, AlarmType type, EnumWords title, EnumWords message, int64_t seconds) {
    bridge.SetAlarmNotification(type, LanguageSet::GetText(title), LanguageSet::GetText(message), seconds);
}

}  // namespace

// Each reader and writer pair must use the same key, or the player's switch would no longer reach
// the check in SetAlarms.
bool GameController::PowerUpNotification() { return ReadSetting("PowerUpNotification"); }
void GameController::PowerUpNotification(bool on) { WriteSetting("PowerUpNotification", on); }
bool GameController::BonusDPSNotification() { return ReadSetting("BonusDPSNotification"); }
void GameController::BonusDPSNotification(bool on) { WriteSetting("BonusDPSNotification", on); }
bool GameController::OfflineGoldNotification() { return ReadSetting("OfflineGoldNotification"); }
void GameController::OfflineGoldNotification(bool on) { WriteSetting("OfflineGoldNotification", on); }
bool GameController::DailyBonusNotification() { return ReadSetting("DailyBonusNotification"); }
void GameController::DailyBonusNotification(bool on) { WriteSetting("DailyBonusNotification", on); }

// Called on quitting. Each delay is in seconds counted from now, and without a native bridge no
// notice is set.
void GameController::SetAlarms() {
    NativeBridge* bridge = NativeBridge::Instance;
    if (!bridge) return;
    if (PowerUpNotification()) {
        // The six power-ups of the save; the one that cools down longest says when all are back.
        const std::array<PowerUp*, 6> kinds = {AutoShooter::Instance, PlayerDamage::Instance, AlliesDamage::Instance,
                                               IncreaseAlliesSpeed::Instance, IncreaseGold::Instance, IncreaseCritical::Instance};
        // Stays 0 when no power-up exists or none is cooling down, and then no notice is set.
        int64_t longest = 0;
        for (const PowerUp* p : kinds)
            if (p) longest = std::max(longest, p->RemainingCooldown());
        // Cooldowns are in milliseconds and the alarm takes whole seconds: 90000 and 240500 give
        // one notice after 240 s. Below 1000 the division would give a delay of 0.
        if (longest >= 1000) Alarm(*bridge, AlarmType::powerup, EnumWords::PowerUpAlarmTitle, EnumWords::PowerUpAlarmDescription, longest / 1000);
    }
    // This remainder is already in seconds, so it is passed on undivided.
    if (BonusDPSNotification() && bonusDPSController) {
        const int left = bonusDPSController->RemainingSeconds();
        if (left > 0) Alarm(*bridge, AlarmType::dpsbonus, EnumWords::DPSAlarmTitle, EnumWords::DPSAlarmDescription, left);
    }
    // Due when the offline earnings reach their cap: CalculateOfflineGold counts no more than the
    // same number of hours. The product is widened first so that it cannot overflow an int.
    if (OfflineGoldNotification())
        Alarm(*bridge, AlarmType::offlinegold, EnumWords::HoursAlarmTitle, EnumWords::HoursAlarmDescription,
              int64_t(Const::MaxHoursOfflineGold) * 3600);
    // Network time is required because the collection date was itself taken from that clock.
    if (DailyBonusNotification() && TutorialFinished() && CustomDateTime::IsAvailable()) {
        // 36 hours after the start of the day of the last collection; already due (negative) after that.
        engine::DateTime last;
        try {
            last = engine::DateTime::FromBinary(loadData.lastDailyBonus);
        } catch (const std::exception&) {
            last = engine::DateTime();
        }
        const double since = std::trunc((CustomDateTime::Now() - last).TotalSeconds());
        // 129600 is 36 × 3600. Collected today and quitting at 20:00, 72000 s have passed and
        // 57600 remain, which is noon tomorrow. The clamp keeps the value inside what int64_t can
        // hold.
        const double delay = std::clamp(129600.0 - since, -9.0e18, 9.0e18);
        Alarm(*bridge, AlarmType::dailybonus, EnumWords::DailyBonusAlarmTitle, EnumWords::DailyBonusAlarmDescription, int64_t(delay));
    }
    // The one notice with no setting in front of it.
    Alarm(*bridge, AlarmType::reengagement, EnumWords::ReengagementTitle, EnumWords::ReengagementDescription,
          int64_t(Const::ReengagementDays) * 86400);
}

}  // namespace game
