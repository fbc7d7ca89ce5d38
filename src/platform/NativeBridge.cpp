/*
 * Turns the native side's text answers into events and names the kinds of alarm. The shared
 * instance pointer is cleared only by the bridge it points to, so destroying another bridge leaves
 * it alone.
 */
#include "platform/NativeBridge.h"

#include "engine/Log.h"

namespace game {

NativeBridge* NativeBridge::Instance = nullptr;

NativeBridge::~NativeBridge() {
    if (Instance == this) Instance = nullptr;
}

std::string_view AlarmTypeName(AlarmType type) {
    switch (type) {
        case AlarmType::powerup: return "powerup";
        case AlarmType::dpsbonus: return "dpsbonus";
        case AlarmType::offlinegold: return "offlinegold";
        case AlarmType::reengagement: return "reengagement";
        case AlarmType::dailybonus: return "dailybonus";
    }
    // Reached only by a value outside the enum, such as 5 cast to AlarmType.
    return "unknown";
}

void NativeBridge::VideoRewardResult(std::string_view complete) { VideoRewardResultAction.Invoke(complete == "true"); }

void NativeBridge::RequestPermissionResult(std::string_view granted) {
    engine::Log::Info("requestPermissionResult " + std::string(granted));
    RequestPermissionResultAction.Invoke(granted != "false");
}

}  // namespace game
