#pragma once
// A native bridge that records what the game asks of it; a rewarded video is answered only when the
// test says so.
#include <string>
#include <vector>

#include "platform/NativeBridge.h"

namespace testing_support {

class RecordingBridge : public game::NativeBridge {
public:
    struct Alarm {
        game::AlarmType type;
        std::string title, message;
        int64_t seconds;
    };
    RecordingBridge() { Instance = this; }

    void ShowInterstitial() override { calls.push_back("ShowInterstitial"); }
    void ShowVideoReward() override { calls.push_back("ShowVideoReward"); }
    bool RewardVideoAvailable() override { return videoAvailable; }
    void SetAlarmNotification(game::AlarmType type, const std::string& title, const std::string& message,
                              int64_t seconds) override {
        alarms.push_back({type, title, message, seconds});
    }
    void CancelAlarms() override { calls.push_back("CancelAlarms"); }
    bool CheckPermission() override { return true; }
    void RequestPermission() override {}
    void RevokeConsent() override {}
    void EnviarPantalla(const std::string&) override {}

    bool videoAvailable = true;
    std::vector<std::string> calls;
    std::vector<Alarm> alarms;
};

}  // namespace testing_support
