#pragma once
// The single gateway to the platform's native services: advertisements, local notifications, the
// runtime permission, advertising consent and analytics events. The game calls this interface only;
// each platform supplies an implementation (the desktop's is DesktopBridge). Answers that arrive later
// (a rewarded video watched, a permission granted) come back as the text callbacks below, on the main
// thread: only the exact text "true" completes a video, only the exact text "false" refuses the permission.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Event.h"

namespace game {

// The kinds of local notification, as the native side receives them.
enum class AlarmType : int32_t { powerup = 0, dpsbonus = 1, offlinegold = 2, reengagement = 3, dailybonus = 4 };
constexpr int AlarmTypeCount = 5;
std::string_view AlarmTypeName(AlarmType type);

class NativeBridge {
public:
    virtual ~NativeBridge();

    // The bridge the game uses; set by the composition root, null where none is made (tests).
    static NativeBridge* Instance;

    virtual void ShowInterstitial() = 0;
    // The outcome arrives through VideoRewardResult.
    virtual void ShowVideoReward() = 0;
    virtual bool RewardVideoAvailable() = 0;
    // A notification with this title and message `seconds` from now (seconds may be 0 or less: at once).
    virtual void SetAlarmNotification(AlarmType type, const std::string& title, const std::string& message,
                                      int64_t seconds) = 0;
    // Withdraws the notifications still pending from an earlier run (at start).
    virtual void CancelAlarms() = 0;
    virtual bool CheckPermission() = 0;
    // The outcome arrives through RequestPermissionResult.
    virtual void RequestPermission() = 0;
    virtual void RevokeConsent() = 0;
    // An analytics event (a screen or purchase name).
    virtual void EnviarPantalla(const std::string& pantalla) = 0;

    // The native side's answers.
    void VideoRewardResult(std::string_view complete);
    void RequestPermissionResult(std::string_view granted);

    engine::Event<bool> VideoRewardResultAction;       // true: the video was watched to the end
    engine::Event<bool> RequestPermissionResultAction;  // false only for the exact answer "false"
};

}  // namespace game
